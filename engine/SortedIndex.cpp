#include "engine/SortedIndex.h"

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
        const unsigned char ca = Fold(a[i]);
        const unsigned char cb = Fold(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) break;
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
    : nodes_(growStep), entries_(deleteEntry, growStep), keyOf_(keyOf) {
    entries_.SetOwnsElements(true);
}

SortedIndex::~SortedIndex() = default;

IndexKey SortedIndex::KeyAtNode(uint16_t node) const {
    const void* entry = EntryAt(nodes_.At(node)->entry);
    return entry && keyOf_ ? keyOf_(entry) : IndexKey{};
}

void SortedIndex::DestroyEntry(void* entry) {
    if (entry && entries_.OwnsElements()) entries_.DeleteElement(entry);
}

int32_t SortedIndex::Add(void* entry) {
    // Position 65535 would read as "none" in every link.
    if (!entry || Count() >= kIndexMaxEntries || nodes_.Count() != Count()) return -1;
    const int32_t i = entries_.Add(entry);
    nodes_.Append(IndexNode::Unlinked(static_cast<uint16_t>(i)));
    Insert(i);
    return i;
}

bool SortedIndex::Replace(int32_t i, void* entry) {
    if (!entry || i < 0 || i >= Count() || i >= nodes_.Count()) return false;
    Remove(i);
    void* old = entries_.At(i);
    if (old != entry) DestroyEntry(old);
    entries_.SetAt(i, entry);
    nodes_.SetAt(i, IndexNode::Unlinked(static_cast<uint16_t>(i)));
    return Insert(i);
}

void SortedIndex::Release(int32_t i) {
    if (i < 0 || i >= Count()) return;
    Remove(i);
    DestroyEntry(entries_.At(i));
    entries_.SetAt(i, nullptr);
    if (i < nodes_.Count()) nodes_.SetAt(i, IndexNode());
}

void SortedIndex::Clear() {
    if (entries_.OwnsElements()) {
        entries_.Clear(true);
    } else {
        entries_.Reset(true);
    }
    nodes_.Clear(true);
    root_ = kIndexNone;
}

bool SortedIndex::Insert(int32_t i) {
    if (i < 0 || i >= kIndexMaxEntries || i >= nodes_.Count() || !EntryAt(i) || IsLinked(i)) return false;
    const auto n = static_cast<uint16_t>(i);
    *nodes_.At(i) = IndexNode::Unlinked(n);
    if (IsIndexNone(root_)) {
        root_ = n;
        return true;
    }
    const IndexKey key = keyOf_ ? keyOf_(EntryAt(i)) : IndexKey{};
    uint16_t current = root_;
    for (;;) {
        IndexNode* node = nodes_.At(current);
        uint16_t& child = CompareIndexKeys(KeyAtNode(current), key) >= 0 ? node->lesserOrEqual : node->greater;
        if (IsIndexNone(child)) {
            child = n;
            nodes_.At(i)->parent = current;
            return true;
        }
        current = child;
    }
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
