/*
 * Builds, queries and recycles the flat tables of a document. Adding appends to a table and
 * returns the new entry's index, which stays valid as the table grows, while pointers into it may
 * not. A class object's node records only a run in the shared value table, and lookup by name goes
 * through its class layout to a position in that run. Clearing moves arrays from the nodes to a
 * spare list that later arrays are taken from.
 */
#include "engine/nrbf/Document.h"

namespace engine::nrbf {

// Compares only the fields the binary type uses, so two STRING types with different primitives are
// equal.
bool TypeInfo::operator==(const TypeInfo& o) const {
    if (binaryType != o.binaryType) {
        return false;
    }
    switch (binaryType) {
        case BinaryType::PRIMITIVE:
        case BinaryType::PRIMITIVE_ARRAY:
            return primitive == o.primitive;
        case BinaryType::SYSTEM_CLASS:
            return className == o.className;
        case BinaryType::CLASS:
            return className == o.className && library == o.library;
        default:
            return true;
    }
}

int ClassInfo::FindMember(std::string_view memberName) const {
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].name == memberName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Document::Clear() {
    ClearNodes();
    classes.clear();
    values.clear();
    decimals.clear();
    root = 0;
}

NodeId Document::AddString(std::string text) {
    nodes.emplace_back().data.emplace<StringObject>(StringObject{std::move(text)});
    return static_cast<NodeId>(nodes.size() - 1);
}

uint32_t Document::AddClassInfo(ClassInfo info) {
    classes.push_back(std::move(info));
    return static_cast<uint32_t>(classes.size() - 1);
}

NodeId Document::AddClass(uint32_t classInfo, std::span<const Value> memberValues, bool valueType) {
    auto first = static_cast<uint32_t>(values.size());
    values.insert(values.end(), memberValues.begin(), memberValues.end());
    return AddClassOver(classInfo, first, static_cast<uint32_t>(memberValues.size()), valueType);
}

// The span must not point into `values`, as the insert may move the table. With 10 values stored
// and 3 given, the run becomes first 10, count 3.
void Document::SetValues(NodeId node, std::span<const Value> memberValues) {
    ClassObject& object = *nodes[node].AsClass();
    object.first = static_cast<uint32_t>(values.size());
    object.count = static_cast<uint32_t>(memberValues.size());
    values.insert(values.end(), memberValues.begin(), memberValues.end());
}

NodeId Document::AddArray(ArrayObject array) {
    nodes.emplace_back().SetArray(std::move(array));
    return static_cast<NodeId>(nodes.size() - 1);
}

NodeId Document::AddArray(std::unique_ptr<ArrayObject> array) {
    nodes.emplace_back().data = std::move(array);
    return static_cast<NodeId>(nodes.size() - 1);
}

std::unique_ptr<ArrayObject> Document::TakeArray() {
    if (spareArrays.empty()) {
        return std::make_unique<ArrayObject>();
    }
    std::unique_ptr<ArrayObject> a = std::move(spareArrays.back());
    spareArrays.pop_back();
    // A spare still holds its last contents, so every field is reset by hand; clear() keeps the
    // capacity that assigning a fresh ArrayObject would lose.
    a->kind = ArrayKind::BINARY;
    a->arrayType = BinaryArrayType::SINGLE;
    a->lengths.clear();
    a->lowerBounds.clear();
    a->itemType.binaryType = BinaryType::OBJECT;
    a->itemType.primitive = PrimitiveType::INT32;
    a->itemType.className.clear();
    a->itemType.library.clear();
    a->elements.clear();
    return a;
}

void Document::ClearNodes() {
    // Bounded, so that one large file does not keep its memory after it.
    constexpr size_t KEEP_ARRAYS = 1 << 15;
    constexpr size_t KEEP_ELEMENTS = 1 << 12;  // of one array
    for (Node& n : nodes) {
        auto* a = std::get_if<std::unique_ptr<ArrayObject>>(&n.data);
        // The pointer is null when reading stopped after adding the node but before setting its
        // array. Arrays not kept here are freed by nodes.clear().
        if (a != nullptr && *a != nullptr && spareArrays.size() < KEEP_ARRAYS &&
            (*a)->elements.capacity() <= KEEP_ELEMENTS) {
            spareArrays.push_back(std::move(*a));
        }
    }
    nodes.clear();
}

Value Document::AddDecimal(std::string text) {
    decimals.push_back(std::move(text));
    return Value::Decimal(static_cast<uint32_t>(decimals.size() - 1));
}

const Value* Document::Member(const ClassObject& object, std::string_view name) const {
    int i = InfoOf(object).FindMember(name);
    // An object can hold fewer values than its layout has members, and this keeps the lookup
    // inside its run. With first 10, member 2 is values[12].
    if (i < 0 || static_cast<uint32_t>(i) >= object.count) {
        return nullptr;
    }
    return &values[object.first + static_cast<uint32_t>(i)];
}

}  // namespace engine::nrbf
