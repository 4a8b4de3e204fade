/*
 * Implements the AVL tree's insertion, deletion, clearing and ordered look-ups. Insert and Remove
 * recurse from the root and return the new subtree root, calling Rebalance on each node on the way
 * back, so heights stay current and no node's sides differ by more than one. Each successful
 * search and insertion refreshes the one-entry cache, and deletion clears it when it held the
 * removed node; nodes are made and freed only through the subclass's virtual hooks.
 */
#include "workbook/avl_tree.h"

#include <algorithm>

namespace xls {

void TAVLTree::Clear() {
    // Rotating left children up turns the tree into a right-leaning list that
    // is freed front to back, without recursion or a stack.
    TAVLNode* node = root_;
    while (node != nullptr) {
        if (node->left_ != nullptr) {
            TAVLNode* left = node->left_;
            node->left_ = left->right_;
            left->right_ = node;
            node = left;
        } else {
            TAVLNode* right = node->right_;
            DestroyNode(node);
            node = right;
        }
    }
    ForgetNodes();
}

void TAVLTree::ForgetNodes() noexcept {
    root_ = nullptr;
    count_ = 0;
    // Key -1 with a null node is the empty cache; Find also tests the node, so a real key of -1 is
    // never falsely matched.
    Cache(-1, nullptr);
}

TAVLNode* TAVLTree::FindUncached(std::int32_t key) const {
    TAVLNode* node = root_;
    while (node != nullptr) {
        if (node->key_ == key) {
            Cache(key, node);
            return node;
        }
        node = node->key_ < key ? node->right_ : node->left_;
    }
    return nullptr;
}

TAVLNode* TAVLTree::FindOrInsertUncached(std::int32_t key) {
    if (TAVLNode* found = FindUncached(key)) return found;
    return InsertAbsent(key);
}

TAVLNode* TAVLTree::InsertAbsent(std::int32_t key) {
    TAVLNode* inserted = nullptr;
    root_ = Insert(root_, key, inserted);
    ++count_;
    Cache(key, inserted);
    AfterInsert(inserted);
    return inserted;
}

TAVLNode* TAVLTree::Insert(TAVLNode* node, std::int32_t key, TAVLNode*& inserted) {
    if (node == nullptr) {
        inserted = CreateNode(key);
        return inserted;
    }
    // An equal key goes left; keys stay unique only because callers check first, as FindOrInsert
    // does.
    if (node->key_ < key) {
        node->right_ = Insert(node->right_, key, inserted);
    } else {
        node->left_ = Insert(node->left_, key, inserted);
    }
    return Rebalance(node);
}

bool TAVLTree::Delete(std::int32_t key) {
    TAVLNode* removed = nullptr;
    root_ = Remove(root_, key, removed);
    if (removed == nullptr) return false;
    // The node is detached and reset before BeforeDelete sees it, so the hook gets a lone node
    // whose links no longer reach the tree.
    removed->left_ = removed->right_ = nullptr;
    removed->height_ = 1;
    --count_;
    if (cached_node_ == removed) Cache(-1, nullptr);
    BeforeDelete(removed);
    DestroyNode(removed);
    return true;
}

TAVLNode* TAVLTree::Remove(TAVLNode* node, std::int32_t key, TAVLNode*& removed) {
    if (node == nullptr) return nullptr;
    if (node->key_ < key) {
        node->right_ = Remove(node->right_, key, removed);
    } else if (key < node->key_) {
        node->left_ = Remove(node->left_, key, removed);
    } else {
        removed = node;
        // With at most one child, that child takes the node's place.
        if (node->left_ == nullptr) return node->right_;
        if (node->right_ == nullptr) return node->left_;
        // Replace the node by the smallest node of its right subtree.
        TAVLNode* successor = nullptr;
        // The successor is unlinked from the right subtree, which is rebalanced on the way, then
        // adopts the removed node's children.
        TAVLNode* right = RemoveSmallest(node->right_, successor);
        successor->left_ = node->left_;
        successor->right_ = right;
        return Rebalance(successor);
    }
    return Rebalance(node);
}

TAVLNode* TAVLTree::RemoveSmallest(TAVLNode* node, TAVLNode*& smallest) {
    if (node->left_ == nullptr) {
        smallest = node;
        return node->right_;
    }
    node->left_ = RemoveSmallest(node->left_, smallest);
    return Rebalance(node);
}

void TAVLTree::UpdateHeight(TAVLNode* node) {
    // An 8-bit height is enough: an AVL tree of 2^31 keys stays under 50 levels.
    node->height_ = static_cast<std::int8_t>(1 + std::max(Height(node->left_), Height(node->right_)));
}

TAVLNode* TAVLTree::RotateLeft(TAVLNode* node) {
    TAVLNode* pivot = node->right_;
    node->right_ = pivot->left_;
    pivot->left_ = node;
    UpdateHeight(node);
    UpdateHeight(pivot);
    return pivot;
}

TAVLNode* TAVLTree::RotateRight(TAVLNode* node) {
    TAVLNode* pivot = node->left_;
    node->left_ = pivot->right_;
    pivot->right_ = node;
    UpdateHeight(node);
    UpdateHeight(pivot);
    return pivot;
}

TAVLNode* TAVLTree::Rebalance(TAVLNode* node) {
    UpdateHeight(node);
    // Positive means right-heavy. If the right child leans left, rotating it right first turns the
    // right-left case into right-right, which one left rotation then fixes; the left side mirrors
    // this.
    const int balance = Height(node->right_) - Height(node->left_);
    if (balance > 1) {
        if (Height(node->right_->right_) < Height(node->right_->left_)) {
            node->right_ = RotateRight(node->right_);
        }
        return RotateLeft(node);
    }
    if (balance < -1) {
        if (Height(node->left_->left_) < Height(node->left_->right_)) {
            node->left_ = RotateLeft(node->left_);
        }
        return RotateRight(node);
    }
    return node;
}

TAVLNode* TAVLTree::FindAtOrAbove(std::int32_t key) const {
    TAVLNode* best = nullptr;
    for (TAVLNode* node = root_; node != nullptr;) {
        // A node at or above key becomes the candidate and the walk goes left for a smaller one;
        // below key it goes right. FindAbove and FindBelow use the same walk with strict
        // comparisons.
        if (node->key_ >= key) {
            best = node;
            node = node->left_;
        } else {
            node = node->right_;
        }
    }
    return best;
}

TAVLNode* TAVLTree::FindAbove(std::int32_t key) const {
    TAVLNode* best = nullptr;
    for (TAVLNode* node = root_; node != nullptr;) {
        if (node->key_ > key) {
            best = node;
            node = node->left_;
        } else {
            node = node->right_;
        }
    }
    return best;
}

TAVLNode* TAVLTree::FindBelow(std::int32_t key) const {
    TAVLNode* best = nullptr;
    for (TAVLNode* node = root_; node != nullptr;) {
        if (node->key_ < key) {
            best = node;
            node = node->right_;
        } else {
            node = node->left_;
        }
    }
    return best;
}

}  // namespace xls
