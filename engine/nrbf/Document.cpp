/*
 * Appends to and looks up in the document's flat tables. Adding an entry yields its index, which
 * stays valid as the vectors grow, whereas pointers and spans into them may not. A class object
 * stores only a run in the shared value table, so its values are appended before the node covering
 * them.
 */
#include "engine/nrbf/Document.h"

namespace engine::nrbf {

bool TypeInfo::operator==(const TypeInfo& o) const {
    if (binaryType != o.binaryType) {
        return false;
    }
    // Compares only the fields this binary type uses, so two STRING types are equal whatever their
    // className holds.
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
    nodes.clear();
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
    // Taken before the insert: with 10 values stored, 3 new ones form the run [10, 13).
    auto first = static_cast<uint32_t>(values.size());
    values.insert(values.end(), memberValues.begin(), memberValues.end());
    return AddClassOver(classInfo, first, static_cast<uint32_t>(memberValues.size()), valueType);
}

void Document::SetValues(NodeId node, std::span<const Value> memberValues) {
    // The node must hold a class object, as the null result for other kinds is not checked.
    ClassObject& object = *nodes[node].AsClass();
    object.first = static_cast<uint32_t>(values.size());
    object.count = static_cast<uint32_t>(memberValues.size());
    values.insert(values.end(), memberValues.begin(), memberValues.end());
}

NodeId Document::AddArray(ArrayObject array) {
    nodes.emplace_back().SetArray(std::move(array));
    return static_cast<NodeId>(nodes.size() - 1);
}

Value Document::AddDecimal(std::string text) {
    decimals.push_back(std::move(text));
    return Value::Decimal(static_cast<uint32_t>(decimals.size() - 1));
}

const Value* Document::Member(const ClassObject& object, std::string_view name) const {
    int i = InfoOf(object).FindMember(name);
    // An object may have fewer values than its layout has members: index 2 with count 2 gives
    // nullptr.
    if (i < 0 || static_cast<uint32_t>(i) >= object.count) {
        return nullptr;
    }
    return &values[object.first + static_cast<uint32_t>(i)];
}

}  // namespace engine::nrbf
