#include "engine/nrbf/Document.h"

namespace engine::nrbf {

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

NodeId Document::AddString(std::string text) {
    nodes.push_back(Node{StringObject{std::move(text)}, 0});
    return static_cast<NodeId>(nodes.size() - 1);
}

uint32_t Document::AddClassInfo(ClassInfo info) {
    classes.push_back(std::move(info));
    return static_cast<uint32_t>(classes.size() - 1);
}

NodeId Document::AddClass(uint32_t classInfo, std::vector<Value> values, bool valueType) {
    nodes.push_back(Node{ClassObject{classInfo, std::move(values), valueType}, 0});
    return static_cast<NodeId>(nodes.size() - 1);
}

NodeId Document::AddArray(ArrayObject array) {
    nodes.push_back(Node{std::move(array), 0});
    return static_cast<NodeId>(nodes.size() - 1);
}

Value Document::AddDecimal(std::string text) {
    decimals.push_back(std::move(text));
    return Value::Decimal(static_cast<uint32_t>(decimals.size() - 1));
}

const Value* Document::Member(const ClassObject& object, std::string_view name) const {
    int i = InfoOf(object).FindMember(name);
    if (i < 0 || static_cast<size_t>(i) >= object.values.size()) {
        return nullptr;
    }
    return &object.values[static_cast<size_t>(i)];
}

}  // namespace engine::nrbf
