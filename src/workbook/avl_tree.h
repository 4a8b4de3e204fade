#pragma once

#include <cstdint>
#include <memory>

namespace xls {

// A node of TAVLTree. Subclasses carry the payload; the tree owns its nodes
// from CreateNode to DestroyNode. The destructor is not virtual, so that a
// node carries no vtable pointer (a cell block fits one cache line): only
// the subclass that made a node destroys it.
class TAVLNode {
public:
    explicit TAVLNode(std::int32_t key) : key_(key) {}
    TAVLNode(const TAVLNode&) = delete;
    TAVLNode& operator=(const TAVLNode&) = delete;

    std::int32_t Key() const { return key_; }

protected:
    ~TAVLNode() = default;

private:
    friend class TAVLTree;
    TAVLNode* left_ = nullptr;
    TAVLNode* right_ = nullptr;
    std::int32_t key_;
    std::int8_t height_ = 1;  // of the subtree rooted here; the balance follows from it
};

// A height-balanced binary search tree keyed by a signed 32-bit integer, with
// a one-entry cache of the last key found so that runs of accesses to the
// same node do not search.
class TAVLTree {
public:
    TAVLTree() = default;
    // Leaves the nodes alone: the subclass, which made them, empties the
    // tree in its own destructor (Clear or ForgetNodes).
    virtual ~TAVLTree() = default;
    TAVLTree(const TAVLTree&) = delete;
    TAVLTree& operator=(const TAVLTree&) = delete;

    TAVLNode* Find(std::int32_t key) const {
        if (key == cached_key_ && cached_node_ != nullptr) return cached_node_;
        return FindUncached(key);
    }
    // Finds the node or inserts one made by CreateNode.
    TAVLNode* FindOrInsert(std::int32_t key) {
        if (key == cached_key_ && cached_node_ != nullptr) return cached_node_;
        return FindOrInsertUncached(key);
    }
    // Inserts a node made by CreateNode for `key`, which the tree must not
    // hold yet (the caller knows it from an index of its own): one descent
    // instead of FindOrInsert's two.
    TAVLNode* InsertAbsent(std::int32_t key);
    // Unlinks the node with `key` and destroys it after BeforeDelete has seen
    // it; false when there is none.
    bool Delete(std::int32_t key);
    // Destroys every node.
    void Clear();

    // The node with the smallest key >= key, > key, or the largest key < key.
    TAVLNode* FindAtOrAbove(std::int32_t key) const;
    TAVLNode* FindAbove(std::int32_t key) const;
    TAVLNode* FindBelow(std::int32_t key) const;

    std::int32_t NodeCount() const { return count_; }
    const TAVLNode* Root() const { return root_; }
    static const TAVLNode* Left(const TAVLNode* node) { return node->left_; }
    static const TAVLNode* Right(const TAVLNode* node) { return node->right_; }
    static int Height(const TAVLNode* node) { return node != nullptr ? node->height_ : 0; }

protected:
    // Makes the node for a new key; the tree owns it until DestroyNode.
    virtual TAVLNode* CreateNode(std::int32_t key) = 0;
    // Frees a node made by CreateNode.
    virtual void DestroyNode(TAVLNode* node) noexcept = 0;
    virtual void AfterInsert(TAVLNode* /*node*/) {}
    virtual void BeforeDelete(TAVLNode* /*node*/) {}
    // Empties the tree without destroying a node, for a subclass that frees
    // all its node storage at once and whose nodes need no destructor.
    void ForgetNodes() noexcept;

private:
    TAVLNode* FindUncached(std::int32_t key) const;
    TAVLNode* FindOrInsertUncached(std::int32_t key);
    TAVLNode* Insert(TAVLNode* node, std::int32_t key, TAVLNode*& inserted);
    TAVLNode* Remove(TAVLNode* node, std::int32_t key, TAVLNode*& removed);
    TAVLNode* RemoveSmallest(TAVLNode* node, TAVLNode*& smallest);
    static TAVLNode* Rebalance(TAVLNode* node);
    static TAVLNode* RotateLeft(TAVLNode* node);
    static TAVLNode* RotateRight(TAVLNode* node);
    static void UpdateHeight(TAVLNode* node);
    void Cache(std::int32_t key, TAVLNode* node) const {
        cached_key_ = key;
        cached_node_ = node;
    }

    TAVLNode* root_ = nullptr;
    std::int32_t count_ = 0;
    // A look-up cache, not state: const look-ups update it too.
    mutable std::int32_t cached_key_ = -1;
    mutable TAVLNode* cached_node_ = nullptr;
};

}  // namespace xls
