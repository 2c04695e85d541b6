#pragma once
// The keyed container of the game code and the tree rules shared with the
// engine's resource tables: entries keep the index they were added under, and
// an unbalanced binary tree of 16-bit links orders them by key. Equal keys go
// to the lesser-or-equal side, so the first one added is found first.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/IndexNodeArray.h"
#include "engine/PtrArray.h"

// Names compare byte by byte with A-Z folded to lower case; null is "".
int CompareNoCase(const char* a, const char* b);
// The same over at most n characters.
int CompareNoCaseN(const char* a, const char* b, size_t n);

// What a container sorts on. Keys compare by name, then name2, then number,
// so a name key leaves the rest zero, a (name, number) key leaves name2 null,
// a 16-bit number key leaves both names null.
struct IndexKey {
    const char* name = nullptr;
    const char* name2 = nullptr;
    int32_t number = 0;
};

int CompareIndexKeys(const IndexKey& a, const IndexKey& b);

class SortedIndex {
public:
    using KeyOf = IndexKey (*)(const void* entry);
    using DeleteEntry = void (*)(void* entry);

    // The index owns its entries (deleteEntry destroys one) unless told otherwise.
    SortedIndex(KeyOf keyOf, DeleteEntry deleteEntry, int32_t growStep = 20);
    ~SortedIndex();
    SortedIndex(const SortedIndex&) = delete;
    SortedIndex& operator=(const SortedIndex&) = delete;

    // Adds an entry under the next index and links it; returns the index, or
    // -1 when the index already holds kIndexMaxEntries entries: the entry is
    // then not taken and stays the caller's.
    int32_t Add(void* entry);
    // Puts a new entry under index i (below the count), destroying the old one
    // when owned; lookups of the key find the new entry. False for a bad i.
    bool Replace(int32_t i, void* entry);
    // Destroys entry i (when owned), unlinks its node, nulls the slot and zeros
    // the node; the slot is not reused.
    void Release(int32_t i);
    // Destroys every owned entry and empties the tree.
    void Clear();

    // Links node i, whose entry is stored and whose node is fresh and unlinked.
    // False (nothing done) when i is not such a slot.
    bool Insert(int32_t i);
    // Unlinks node i and keeps the order of the others; a node that is not
    // linked is left alone. Node i keeps its fields for the caller to overwrite.
    void Remove(int32_t i);
    // The same rule on any tree of this layout (the engine's resource tables).
    static void Remove(uint16_t& root, IndexNodeArray& nodes, int32_t i);
    // True when node i is in the tree rooted at root.
    static bool IsLinked(uint16_t root, const IndexNodeArray& nodes, int32_t i);
    bool IsLinked(int32_t i) const {
        Settle();
        return IsLinked(root_, nodes_, i);
    }

    // The index of the entry with the key nearest the root, or -1.
    int32_t Find(const IndexKey& key) const;
    int32_t Find(const char* name) const;
    int32_t FindNameNumber(const char* name, int32_t number) const;
    int32_t FindByShortKey(int16_t key) const;

    int32_t Count() const { return entries_.Count(); }
    // Null for a released slot or an index outside 0..count-1.
    void* EntryAt(int32_t i) const { return i >= 0 && i < entries_.Count() ? entries_.At(i) : nullptr; }
    uint16_t Root() const {
        Settle();
        return root_;
    }
    const IndexNodeArray& Nodes() const {
        Settle();
        return nodes_;
    }
    bool OwnsEntries() const { return entries_.OwnsElements(); }
    void SetOwnsEntries(bool owns) { entries_.SetOwnsElements(owns); }

    // Insert finds the new node's parent through an ordered list of the linked
    // nodes instead of walking from the root once a walk grows long; the tree
    // comes out the same. Off, every insert walks (kept to check the two
    // against each other).
    void SetOrderedInsert(bool on);
    bool OrderedInsert() const { return orderedInsert_; }

    // Between these, entries added to an empty tree are linked all at once at the
    // end (or as soon as anything looks at the tree), in one sort instead of a walk
    // each; the tree comes out the same. Batches do not nest.
    void BeginBatch();
    void EndBatch() {
        Settle();
        batch_ = false;
    }

private:
    class EntryArray : public PtrArray {
    public:
        EntryArray(DeleteEntry deleteEntry, int32_t growStep) : PtrArray(growStep), deleteEntry_(deleteEntry) {}
        ~EntryArray() override;
        void DeleteElement(void* element) override;

    private:
        DeleteEntry deleteEntry_;
    };

    // Orders linked nodes by key; equal keys are left in tree order by the
    // insert position, so the list is the tree's in-order sequence.
    struct NodeOrder {
        using is_transparent = void;
        const SortedIndex* index;
        bool operator()(uint16_t a, uint16_t b) const;
        bool operator()(uint16_t a, const IndexKey& b) const;
        bool operator()(const IndexKey& a, uint16_t b) const;
    };
    using OrderedNodes = std::multiset<uint16_t, NodeOrder>;

    // Longest walk an insert takes before it switches to the ordered list; trees of keys in random
    // order stay well below it.
    static constexpr size_t kShortWalk = 64;

    IndexKey KeyAtNode(uint16_t node) const;
    void DestroyEntry(void* entry);
    // The first bytes of a node's name, folded, in an order that compares as the names do; kept per
    // node from its insert so that a walk reads entries only where two prefixes are equal.
    struct NamePrefix {
        uint64_t high = 0, low = 0;
        static NamePrefix Of(const char* name);
    };

    // False, with nothing linked, when the walk would take more than maxSteps steps. With byPrefix the
    // nodes' name prefixes settle most steps.
    bool LinkWalking(uint16_t n, const IndexKey& key, size_t maxSteps, bool byPrefix);
    // Links the nodes a batch holds back.
    void Settle() const {
        if (!pending_.empty()) const_cast<SortedIndex*>(this)->LinkPending();
    }
    void LinkPending();
    void LinkOrdered(uint16_t n, const IndexKey& key);
    void RebuildOrder();
    void DropOrder();

    uint16_t root_ = kIndexNone;
    IndexNodeArray nodes_;
    EntryArray entries_;
    KeyOf keyOf_;
    bool orderedInsert_ = true;
    // Valid only while orderValid_; rebuilt from the tree on the next insert.
    bool orderValid_ = false;
    OrderedNodes ordered_;
    // Where each linked node sits in ordered_, so removal needs no search.
    std::vector<OrderedNodes::iterator> orderSlot_;
    // Set for every node when it is linked; like ordered_, it holds while a linked entry's key stays as it was.
    std::vector<NamePrefix> prefixes_;
    bool batch_ = false;
    // Added in a batch and not yet linked, in the order they were added.
    std::vector<uint16_t> pending_;
};

// A SortedIndex over entries of one type, deleted through delete.
template <class Entry, IndexKey (*KeyOfEntry)(const Entry&)> class EntryIndex : public SortedIndex {
public:
    explicit EntryIndex(int32_t growStep = 20) : SortedIndex(&KeyOfErased, &DeleteErased, growStep) {}
    Entry* EntryAt(int32_t i) const { return static_cast<Entry*>(SortedIndex::EntryAt(i)); }

private:
    static IndexKey KeyOfErased(const void* entry) { return KeyOfEntry(*static_cast<const Entry*>(entry)); }
    static void DeleteErased(void* entry) { delete static_cast<Entry*>(entry); }
};
