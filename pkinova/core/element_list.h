// RAII owner of an ASN1_SEQUENCE or ASN1_SET list. Encoders of composite
// structures append nodes and fill each with another encoder's output;
// decoders adopt the list a sequence decoder returns and walk it.
#pragma once

#include <utility>

#include "core/der_primitives.h"

template <class Node>
class ElementList {
public:
    ElementList() = default;
    explicit ElementList(Node* adopted) : first_(adopted), last_(adopted) {
        while (last_ && last_->next) last_ = last_->next;
    }
    ~ElementList() { reset(); }
    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;

    // Allocates an empty node at the end of the list; null (with the
    // allocator's error-stack entry) when the allocation fails.
    Node* append_node() {
        Node* node = nullptr;
        if (allocate(&node) != 0) return nullptr;
        (last_ ? last_->next : first_) = node;
        last_ = node;
        return node;
    }

    // Output argument for a decoder; any list held before is released.
    Node** out() {
        reset();
        return &first_;
    }

    Node* head() const { return first_; }
    bool empty() const { return first_ == nullptr; }

    u32 size() const {
        u32 n = 0;
        for (const Node* node = first_; node; node = node->next) ++n;
        return n;
    }

    // The node at a position counted from 0, or null past the end.
    Node* at(u32 index) const {
        Node* node = first_;
        while (node && index--) node = node->next;
        return node;
    }

    Node* release() {
        last_ = nullptr;
        return std::exchange(first_, nullptr);
    }

    void reset() {
        release_list(first_);
        first_ = last_ = nullptr;
    }

private:
    static u32 allocate(ASN1_SEQUENCE** node) { return new_ASN1_SEQUENCE(node); }
    static u32 allocate(ASN1_SET** node) { return new_ASN1_SET(node); }
    static void release_list(ASN1_SEQUENCE* first) { free_ASN1_SEQUENCE(first); }
    static void release_list(ASN1_SET* first) { free_ASN1_SET(first); }

    Node* first_ = nullptr;
    Node* last_ = nullptr;
};

using SequenceList = ElementList<ASN1_SEQUENCE>;
using SetList = ElementList<ASN1_SET>;
