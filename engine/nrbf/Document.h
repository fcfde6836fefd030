#pragma once
// The in-memory form of a binary object stream: a flat table of nodes (class objects, arrays and
// strings) that values point at by index. Shared objects are one node referred to several times;
// the flat table keeps destruction and traversal free of recursion.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/nrbf/Value.h"

namespace engine::nrbf {

// The stream's BinaryTypeEnum: how a member or array item is declared.
enum class BinaryType : uint8_t {
    PRIMITIVE = 0,
    STRING = 1,
    OBJECT = 2,
    SYSTEM_CLASS = 3,
    CLASS = 4,
    OBJECT_ARRAY = 5,
    STRING_ARRAY = 6,
    PRIMITIVE_ARRAY = 7,
};

// A declared member or item type. `primitive` is used for PRIMITIVE and PRIMITIVE_ARRAY,
// `className` for SYSTEM_CLASS and CLASS, `library` (the full library name) for CLASS only.
struct TypeInfo {
    BinaryType binaryType = BinaryType::OBJECT;
    PrimitiveType primitive = PrimitiveType::INT32;
    std::string className;
    std::string library;

    static TypeInfo Primitive(PrimitiveType p) { return {BinaryType::PRIMITIVE, p, {}, {}}; }
    static TypeInfo String() { return {BinaryType::STRING, PrimitiveType::INT32, {}, {}}; }
    static TypeInfo Object() { return {BinaryType::OBJECT, PrimitiveType::INT32, {}, {}}; }
    static TypeInfo SystemClass(std::string name) {
        return {BinaryType::SYSTEM_CLASS, PrimitiveType::INT32, std::move(name), {}};
    }
    static TypeInfo Class(std::string name, std::string lib) {
        return {BinaryType::CLASS, PrimitiveType::INT32, std::move(name), std::move(lib)};
    }
    static TypeInfo PrimitiveArray(PrimitiveType p) {
        return {BinaryType::PRIMITIVE_ARRAY, p, {}, {}};
    }
    static TypeInfo StringArray() {
        return {BinaryType::STRING_ARRAY, PrimitiveType::INT32, {}, {}};
    }

    bool operator==(const TypeInfo& o) const;
};

struct MemberInfo {
    std::string name;
    TypeInfo type;
    bool operator==(const MemberInfo&) const = default;
};

// A class layout shared by every object written with the same metadata. An empty library means
// a system class (mscorlib); other system libraries such as System.Core are named.
struct ClassInfo {
    std::string name;
    std::string library;
    std::vector<MemberInfo> members;

    int FindMember(std::string_view memberName) const;  // index or -1
    bool operator==(const ClassInfo&) const = default;
};

struct ClassObject {
    ClassObject() = default;
    ClassObject(uint32_t info, uint32_t firstValue, uint32_t valueCount, bool isValueType)
        : classInfo(info), first(firstValue), count(valueCount), valueType(isValueType) {}

    uint32_t classInfo = 0;  // index into Document::classes
    // Its values, one per member of the class info in the same order, are the run
    // Document::values[first, first + count): one table for all objects keeps reading and
    // building free of an allocation per object.
    uint32_t first = 0;
    uint32_t count = 0;
    // Written inline where it is used, with a negative id (structs and boxed enums); otherwise
    // written once as a top-level record and referenced.
    bool valueType = false;
};

// The four array record kinds keep their own shape so a file is written back as it was read.
enum class ArrayKind : uint8_t { BINARY, SINGLE_PRIMITIVE, SINGLE_OBJECT, SINGLE_STRING };

// BinaryArrayTypeEnum.
enum class BinaryArrayType : uint8_t {
    SINGLE = 0,
    JAGGED = 1,
    RECTANGULAR = 2,
    SINGLE_OFFSET = 3,
    JAGGED_OFFSET = 4,
    RECTANGULAR_OFFSET = 5,
};

struct ArrayObject {
    ArrayKind kind = ArrayKind::BINARY;
    BinaryArrayType arrayType = BinaryArrayType::SINGLE;  // BINARY only
    std::vector<int32_t> lengths;                         // BINARY only; one per rank
    std::vector<int32_t> lowerBounds;                     // BINARY offset kinds only
    // Item type: for SINGLE_PRIMITIVE a PRIMITIVE type, for SINGLE_OBJECT OBJECT, for
    // SINGLE_STRING STRING; for BINARY as declared in the record.
    TypeInfo itemType;
    std::vector<Value> elements;  // row-major for rectangular arrays
};

struct StringObject {
    std::string text;  // valid UTF-8
};

struct Node {
    Node() = default;
    // Builds a class object in place (a temporary would be copied through memory).
    Node(std::in_place_type_t<ClassObject>, uint32_t classInfo, uint32_t first, uint32_t count,
         bool valueType)
        : data(std::in_place_type<ClassObject>, classInfo, first, count, valueType) {}

    // Arrays are boxed so that the node table stays small: it is the bulk of a document.
    std::variant<ClassObject, std::unique_ptr<ArrayObject>, StringObject> data;
    int32_t streamId = 0;  // the id the node had in the stream it was read from; 0 if built
    uint32_t offset = 0;   // where its record started in that stream, for error messages

    const ClassObject* AsClass() const { return std::get_if<ClassObject>(&data); }
    const ArrayObject* AsArray() const {
        auto* a = std::get_if<std::unique_ptr<ArrayObject>>(&data);
        return a != nullptr ? a->get() : nullptr;
    }
    const StringObject* AsString() const { return std::get_if<StringObject>(&data); }
    ClassObject* AsClass() { return std::get_if<ClassObject>(&data); }
    ArrayObject* AsArray() {
        auto* a = std::get_if<std::unique_ptr<ArrayObject>>(&data);
        return a != nullptr ? a->get() : nullptr;
    }
    void SetArray(ArrayObject array) { data = std::make_unique<ArrayObject>(std::move(array)); }
};

struct Document {
    std::vector<Node> nodes;
    std::vector<ClassInfo> classes;
    std::vector<Value> values;          // member values of all class objects
    std::vector<std::string> decimals;  // texts of Decimal primitives
    NodeId root = 0;
    // Arrays of the objects cleared, kept for TakeArray (up to a bound).
    std::vector<std::unique_ptr<ArrayObject>> spareArrays;

    // Empties the document but keeps its memory, for reading or building many files in a row.
    void Clear();
    // Empties the node table, keeping the arrays' memory for TakeArray.
    void ClearNodes();

    NodeId AddString(std::string text);
    uint32_t AddClassInfo(ClassInfo info);
    NodeId AddClass(uint32_t classInfo, std::span<const Value> memberValues,
                    bool valueType = false);
    NodeId AddClass(uint32_t classInfo, std::initializer_list<Value> memberValues,
                    bool valueType = false) {
        return AddClass(classInfo,
                        std::span<const Value>(memberValues.begin(), memberValues.size()),
                        valueType);
    }
    // For values computed one by one, each of which may add nodes and values: reserve the run,
    // fill it by index, then add the object over it.
    // Inline, as reading and building call them once per object.
    [[gnu::flatten]] uint32_t ReserveValues(uint32_t count) {
        auto first = static_cast<uint32_t>(values.size());
        values.resize(values.size() + count);
        return first;
    }
    [[gnu::flatten]] NodeId AddClassOver(uint32_t classInfo, uint32_t first, uint32_t count,
                                         bool valueType) {
        nodes.emplace_back(std::in_place_type<ClassObject>, classInfo, first, count, valueType);
        return static_cast<NodeId>(nodes.size() - 1);
    }
    // Gives an object new values (a new run; the old one is left unused).
    void SetValues(NodeId node, std::span<const Value> memberValues);

    std::span<const Value> ValuesOf(const ClassObject& object) const {
        return {values.data() + object.first, object.count};
    }
    std::span<Value> ValuesOf(const ClassObject& object) {
        return {values.data() + object.first, object.count};
    }
    NodeId AddArray(ArrayObject array);
    // The same for an array made by TakeArray; a null one is set later (the reader adds the
    // node before its elements, which may add nodes of their own).
    NodeId AddArray(std::unique_ptr<ArrayObject> array);
    // An empty array, with the memory of one a cleared document had: reading the same kind of
    // file again and again then allocates nothing per array for its elements and item type.
    std::unique_ptr<ArrayObject> TakeArray();
    Value AddDecimal(std::string text);

    const ClassInfo& InfoOf(const ClassObject& object) const { return classes[object.classInfo]; }
    // The member value by name, or nullptr when the object has no such member.
    const Value* Member(const ClassObject& object, std::string_view name) const;
};

}  // namespace engine::nrbf
