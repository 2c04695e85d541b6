#include "engine/SortedIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

} // namespace

int CompareNoCase(const char* a, const char* b) {
    return CompareNoCaseN(a, b, SIZE_MAX);
}

int CompareNoCaseN(const char* a, const char* b, size_t n) {
    if (!a) a = "";
    if (!b) b = "";
    for (size_t i = 0; i < n; ++i) {
        // Keys mostly share long prefixes; equal bytes need no folding.
        if (a[i] == b[i]) {
            if (a[i] == '\0') break;
            continue;
        }
        const unsigned char ca = Fold(a[i]);
        const unsigned char cb = Fold(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

int CompareIndexKeys(const IndexKey& a, const IndexKey& b) {
    if (int c = CompareNoCase(a.name, b.name)) return c;
    if (int c = CompareNoCase(a.name2, b.name2)) return c;
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    return 0;
}

SortedIndex::EntryArray::~EntryArray() {
    if (OwnsElements()) Clear(true);
}

void SortedIndex::EntryArray::DeleteElement(void* element) {
    if (element && deleteEntry_) deleteEntry_(element);
}

SortedIndex::SortedIndex(KeyOf keyOf, DeleteEntry deleteEntry, int32_t growStep)
    : nodes_(growStep), entries_(deleteEntry, growStep), keyOf_(keyOf), ordered_(NodeOrder{this}) {
    entries_.SetOwnsElements(true);
}

SortedIndex::~SortedIndex() = default;

IndexKey SortedIndex::KeyAtNode(uint16_t node) const {
    const void* entry = EntryAt(nodes_.At(node)->entry);
    return entry && keyOf_ ? keyOf_(entry) : IndexKey{};
}

bool SortedIndex::NodeOrder::operator()(uint16_t a, uint16_t b) const {
    return CompareIndexKeys(index->KeyAtNode(a), index->KeyAtNode(b)) < 0;
}

bool SortedIndex::NodeOrder::operator()(uint16_t a, const IndexKey& b) const {
    return CompareIndexKeys(index->KeyAtNode(a), b) < 0;
}

bool SortedIndex::NodeOrder::operator()(const IndexKey& a, uint16_t b) const {
    return CompareIndexKeys(a, index->KeyAtNode(b)) < 0;
}

void SortedIndex::DestroyEntry(void* entry) {
    if (entry && entries_.OwnsElements()) entries_.DeleteElement(entry);
}

int32_t SortedIndex::Add(void* entry) {
    // Position 65535 would read as "none" in every link.
    if (!entry || Count() >= kIndexMaxEntries || nodes_.Count() != Count()) return -1;
    const int32_t i = entries_.Add(entry);
    nodes_.Append(IndexNode::Unlinked(static_cast<uint16_t>(i)));
    if (batch_ && orderedInsert_ && IsIndexNone(root_)) {
        const auto n = static_cast<uint16_t>(i);
        if (prefixes_.size() <= n) prefixes_.resize(std::max<size_t>(n + 1u, 2 * prefixes_.size()));
        prefixes_[n] = NamePrefix::Of(keyOf_ ? keyOf_(entry).name : nullptr);
        pending_.push_back(n);
    } else {
        Insert(i);
    }
    return i;
}

bool SortedIndex::Replace(int32_t i, void* entry) {
    Settle();
    if (!entry || i < 0 || i >= Count() || i >= nodes_.Count()) return false;
    Remove(i);
    void* old = entries_.At(i);
    if (old != entry) DestroyEntry(old);
    entries_.SetAt(i, entry);
    nodes_.SetAt(i, IndexNode::Unlinked(static_cast<uint16_t>(i)));
    return Insert(i);
}

void SortedIndex::Release(int32_t i) {
    Settle();
    if (i < 0 || i >= Count()) return;
    Remove(i);
    DestroyEntry(entries_.At(i));
    entries_.SetAt(i, nullptr);
    if (i < nodes_.Count()) nodes_.SetAt(i, IndexNode());
}

void SortedIndex::Clear() {
    pending_.clear();
    if (entries_.OwnsElements()) {
        entries_.Clear(true);
    } else {
        entries_.Reset(true);
    }
    nodes_.Clear(true);
    root_ = kIndexNone;
    prefixes_.clear();
    DropOrder();
}

void SortedIndex::SetOrderedInsert(bool on) {
    Settle();
    orderedInsert_ = on;
    DropOrder();
}

void SortedIndex::DropOrder() {
    ordered_.clear();
    orderSlot_.clear();
    orderValid_ = false;
}

void SortedIndex::RebuildOrder() {
    DropOrder();
    // In-order walk without recursion: a tree fed sorted keys is one long chain.
    std::vector<uint16_t> stack;
    uint16_t current = root_;
    while (!IsIndexNone(current) || !stack.empty()) {
        while (!IsIndexNone(current)) {
            stack.push_back(current);
            current = nodes_.At(current)->lesserOrEqual;
        }
        current = stack.back();
        stack.pop_back();
        if (orderSlot_.size() <= current) orderSlot_.resize(current + 1u, ordered_.end());
        orderSlot_[current] = ordered_.insert(ordered_.end(), current);
        current = nodes_.At(current)->greater;
    }
    orderValid_ = true;
}

bool SortedIndex::Insert(int32_t i) {
    Settle();
    if (i < 0 || i >= kIndexMaxEntries || i >= nodes_.Count() || !EntryAt(i) || IsLinked(i)) return false;
    const auto n = static_cast<uint16_t>(i);
    *nodes_.At(i) = IndexNode::Unlinked(n);
    const IndexKey key = keyOf_ ? keyOf_(EntryAt(i)) : IndexKey{};
    // Grown by doubling: tables add their entries one at a time.
    if (prefixes_.size() <= n) prefixes_.resize(std::max<size_t>(n + 1u, 2 * prefixes_.size()));
    prefixes_[n] = NamePrefix::Of(key.name);
    // The walk is cheaper while the tree stays shallow, as it does for keys in no particular order; the
    // first long walk (keys coming in order make the tree a list) switches to the ordered list for good.
    if (!orderedInsert_) {
        LinkWalking(n, key, SIZE_MAX, false);
    } else if (orderValid_ || !LinkWalking(n, key, kShortWalk, true)) {
        if (!orderValid_) RebuildOrder();
        LinkOrdered(n, key);
    }
    return true;
}

SortedIndex::NamePrefix SortedIndex::NamePrefix::Of(const char* name) {
    // Big-endian, so that comparing the words compares the bytes in order; the bytes after the end stay
    // zero, below every character, as the terminator is.
    NamePrefix prefix;
    if (!name) return prefix;
    unsigned char bytes[16] = {};
    for (int i = 0; i < 16 && name[i]; ++i)
        bytes[i] = static_cast<unsigned char>(name[i]);
    uint64_t words[2];
    std::memcpy(words, bytes, sizeof words);
    for (uint64_t& word : words) {
        // A-Z folded eight bytes at a time: bit 7 of each byte of upper is set exactly for 'A'..'Z'.
        constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
        const uint64_t low7 = word & ~kHigh;
        const uint64_t aboveA = low7 + (0x80 - 'A') * kOnes;
        const uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes;
        const uint64_t upper = aboveA & ~aboveZ & ~word & kHigh;
        word = __builtin_bswap64(word | (upper >> 2));
    }
    prefix.high = words[0];
    prefix.low = words[1];
    return prefix;
}

bool SortedIndex::LinkWalking(uint16_t n, const IndexKey& key, size_t maxSteps, bool byPrefix) {
    if (IsIndexNone(root_)) {
        root_ = n;
        return true;
    }
    const NamePrefix mine = prefixes_[n];
    const unsigned __int128 mineWide = (static_cast<unsigned __int128>(mine.high) << 64) | mine.low;
    uint16_t current = root_;
    for (size_t step = 0; step < maxSteps; ++step) {
        IndexNode* node = nodes_.At(current);
        // Differing prefixes order the names, and the names order the keys; equal ones need the keys.
        const NamePrefix& theirs = prefixes_[current];
        const unsigned __int128 theirsWide = (static_cast<unsigned __int128>(theirs.high) << 64) | theirs.low;
        unsigned keyIsAfter;
        if (byPrefix && theirsWide != mineWide) {
            // Without branches: for keys in no particular order the side is a coin toss that a
            // predicted branch loses half the time. The wide compare and the masked pick of the
            // child keep the compiler from turning either back into a jump.
            keyIsAfter = theirsWide < mineWide;
        } else {
            keyIsAfter = CompareIndexKeys(KeyAtNode(current), key) < 0;
        }
        const uint16_t lesser = node->lesserOrEqual;
        const auto pick = static_cast<uint16_t>(0u - keyIsAfter);
        const auto child = static_cast<uint16_t>(lesser ^ ((lesser ^ node->greater) & pick));
        if (IsIndexNone(child)) {
            (keyIsAfter ? node->greater : node->lesserOrEqual) = n;
            nodes_.At(n)->parent = current;
            return true;
        }
        current = child;
    }
    return false;
}

void SortedIndex::LinkOrdered(uint16_t n, const IndexKey& key) {
    // The walk from the root would end at the new key's in-order neighbour
    // whose facing child is empty: the first node at or after the key (new
    // node on its lesser-or-equal side) or else the last node before it.
    // Keys in order arrive past the last one: one comparison instead of a search.
    OrderedNodes::iterator after = ordered_.end();
    if (ordered_.empty() || CompareIndexKeys(KeyAtNode(*ordered_.rbegin()), key) >= 0)
        after = ordered_.lower_bound(key);
    if (IsIndexNone(root_)) {
        root_ = n;
    } else if (after != ordered_.end() && IsIndexNone(nodes_.At(*after)->lesserOrEqual)) {
        nodes_.At(*after)->lesserOrEqual = n;
        nodes_.At(n)->parent = *after;
    } else if (after != ordered_.begin() && IsIndexNone(nodes_.At(*std::prev(after))->greater)) {
        const uint16_t before = *std::prev(after);
        nodes_.At(before)->greater = n;
        nodes_.At(n)->parent = before;
    } else {
        // Only a key changed in place can get here; the walk still decides.
        DropOrder();
        LinkWalking(n, key, SIZE_MAX, false);
        return;
    }
    // Placed just before the first equal key, where the tree puts it.
    if (orderSlot_.size() <= n) orderSlot_.resize(n + 1u, ordered_.end());
    orderSlot_[n] = ordered_.insert(after, n);
}

void SortedIndex::BeginBatch() {
    batch_ = true;
}

void SortedIndex::LinkPending() {
    std::vector<uint16_t> added;
    added.swap(pending_);
    // The walks would give every node the in-order place of its key, an equal key added later going
    // to the lesser-or-equal side, and would hang every node below all those added before it. That
    // tree is the one built from the nodes in that order along its right-hand spine.
    struct Item {
        unsigned __int128 prefix;
        uint32_t added;
        uint16_t node;
    };
    std::vector<Item> items(added.size());
    for (size_t t = 0; t < added.size(); ++t) {
        const NamePrefix& p = prefixes_[added[t]];
        items[t] = Item{(static_cast<unsigned __int128>(p.high) << 64) | p.low, static_cast<uint32_t>(t), added[t]};
    }
    std::sort(items.begin(), items.end(), [this](const Item& a, const Item& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (const int c = CompareIndexKeys(KeyAtNode(a.node), KeyAtNode(b.node))) return c < 0;
        return a.added > b.added;
    });
    std::vector<const Item*> spine;
    for (const Item& item : items) {
        uint16_t below = kIndexNone;
        while (!spine.empty() && spine.back()->added > item.added) {
            below = spine.back()->node;
            spine.pop_back();
        }
        IndexNode* node = nodes_.At(item.node);
        node->lesserOrEqual = below;
        if (!IsIndexNone(below)) nodes_.At(below)->parent = item.node;
        node->parent = kIndexNone;
        if (!spine.empty()) {
            nodes_.At(spine.back()->node)->greater = item.node;
            node->parent = spine.back()->node;
        }
        spine.push_back(&item);
    }
    if (!items.empty()) root_ = spine.front()->node;
    // The ordered list, if any, knew none of these.
    DropOrder();
}

bool SortedIndex::IsLinked(uint16_t root, const IndexNodeArray& nodes, int32_t i) {
    if (i < 0 || i >= kIndexMaxEntries || i >= nodes.Count()) return false;
    const IndexNode* node = nodes.At(i);
    if (node->IsFree()) return false;
    if (IsIndexNone(node->parent)) return root == i;
    if (node->parent >= nodes.Count()) return false;
    const IndexNode* parent = nodes.At(node->parent);
    return parent->greater == i || parent->lesserOrEqual == i;
}

void SortedIndex::Remove(int32_t i) {
    Settle();
    // Unlinking keeps the order of the other nodes, so the list only loses i.
    if (orderValid_ && IsLinked(i)) {
        ordered_.erase(orderSlot_[i]);
        orderSlot_[i] = ordered_.end();
    }
    Remove(root_, nodes_, i);
}

void SortedIndex::Remove(uint16_t& root, IndexNodeArray& nodes, int32_t i) {
    // Unlinking a node that is not in the tree would overwrite a link that
    // belongs to another node.
    if (!IsLinked(root, nodes, i)) return;
    const IndexNode node = *nodes.At(i);
    uint16_t* link = &root;
    if (!IsIndexNone(node.parent)) {
        IndexNode* parent = nodes.At(node.parent);
        link = parent->greater == i ? &parent->greater : &parent->lesserOrEqual;
    }
    const uint16_t lesser = node.lesserOrEqual;
    const uint16_t greater = node.greater;
    if (IsIndexNone(lesser)) {
        *link = greater;
        if (!IsIndexNone(greater)) nodes.At(greater)->parent = node.parent;
        return;
    }
    if (!IsIndexNone(greater)) {
        uint16_t rightmost = lesser;
        while (!IsIndexNone(nodes.At(rightmost)->greater))
            rightmost = nodes.At(rightmost)->greater;
        nodes.At(greater)->parent = rightmost;
        nodes.At(rightmost)->greater = greater;
    }
    *link = lesser;
    nodes.At(lesser)->parent = node.parent;
}

int32_t SortedIndex::Find(const IndexKey& key) const {
    Settle();
    uint16_t current = root_;
    while (!IsIndexNone(current)) {
        const int c = CompareIndexKeys(KeyAtNode(current), key);
        if (c == 0) return nodes_.At(current)->entry;
        current = c < 0 ? nodes_.At(current)->greater : nodes_.At(current)->lesserOrEqual;
    }
    return -1;
}

int32_t SortedIndex::Find(const char* name) const {
    return Find(IndexKey{name, nullptr, 0});
}

int32_t SortedIndex::FindNameNumber(const char* name, int32_t number) const {
    return Find(IndexKey{name, nullptr, number});
}

int32_t SortedIndex::FindByShortKey(int16_t key) const {
    return Find(IndexKey{nullptr, nullptr, key});
}
