#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// Automation type codes of the values the socket sends and receives.
enum VarType : int {
    kVarEmpty = 0,
    kVarNull = 1,
    kVarInteger = 2,   // signed 16-bit
    kVarLong = 3,      // signed 32-bit
    kVarSingle = 4,    // 32-bit float
    kVarDouble = 5,    // 64-bit float
    kVarCurrency = 6,  // signed 64-bit in units of 1/10000
    kVarDate = 7,      // 64-bit float day count
    kVarString = 8,    // 8-bit text, one byte per character
    kVarBoolean = 11,  // 16-bit, True is -1
    kVarByte = 17,
    kVarByteArray = 8209,  // 8192 + 17
};

// A tagged value as SendData, GetData and PeekData take it. Scalars are kept in their wire layout
// (little-endian, the sizes of the type codes), so sending one is a copy of Bytes() and receiving
// one is FromLayout. An "empty" value (kVarEmpty) is a variable that holds nothing yet.
class SocketValue {
public:
    SocketValue() = default;
    SocketValue(std::int32_t value);  // Long, so a port number reads naturally
    SocketValue(const char* text);    // String
    SocketValue(std::string text);    // String

    static SocketValue FromInteger(std::int16_t value);
    static SocketValue FromLong(std::int32_t value);
    static SocketValue FromSingle(float value);
    static SocketValue FromDouble(double value);
    static SocketValue FromCurrency(std::int64_t units);
    static SocketValue FromDate(double days);
    static SocketValue FromString(std::string text);
    static SocketValue FromBoolean(bool value);
    static SocketValue FromByte(std::uint8_t value);
    static SocketValue FromBytes(std::string bytes);
    static SocketValue Null();
    // A value of a type code the socket does not support (an object, a decimal, ...), carried only
    // so that callers can be refused with the right error.
    static SocketValue OfType(int typeCode);
    // Builds a value from its wire layout; the size must match FixedSize for scalars.
    static SocketValue FromLayout(int typeCode, std::string bytes);

    int TypeCode() const { return m_type; }
    bool IsEmpty() const { return m_type == kVarEmpty; }
    bool IsNumeric() const;
    // The value as a number for the numeric types; nothing for the others.
    std::optional<double> ToNumber() const;
    // Text for a host name: text and bytes as they are, numbers in decimal, nothing as "".
    std::string ToText() const;
    // The wire layout (scalars) or the bytes (text, byte array).
    const std::string& Bytes() const { return m_bytes; }

    std::int16_t AsInteger() const;
    std::int32_t AsLong() const;
    float AsSingle() const;
    double AsDouble() const;
    std::int64_t AsCurrency() const;
    double AsDate() const;
    bool AsBoolean() const;
    std::uint8_t AsByte() const;

    // Bytes taken by one value of a scalar type; 0 for text, byte arrays and unsupported types.
    static int FixedSize(int typeCode);
    static bool IsSupported(int typeCode);

    bool operator==(const SocketValue& other) const = default;

private:
    SocketValue(int type, std::string bytes) : m_type(type), m_bytes(std::move(bytes)) {}
    template <typename T>
    T Read() const;

    int m_type = kVarEmpty;
    std::string m_bytes;
};
