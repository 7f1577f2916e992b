/*
 * Builds each scalar value by copying its raw bytes into a string, and reads it back by copying
 * the other way, so Bytes() is the wire form. FromLayout forces scalars to their fixed size, Read
 * zero-fills a short buffer, and ToNumber and ToText turn a value into a number or into text for a
 * host name.
 */
#include "socket/SocketValue.h"

#include <bit>
#include <cstdio>
#include <cstring>

// Layout and Read copy raw memory, so the byte order is little-endian only on a little-endian
// machine; this check stops the build anywhere else.
static_assert(std::endian::native == std::endian::little, "the wire layout is the machine's own");

namespace {

template <typename T>
std::string Layout(T value) {
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

}  // namespace

SocketValue::SocketValue(std::int32_t value) : SocketValue(FromLong(value)) {}
// A null pointer becomes empty text instead of being read.
SocketValue::SocketValue(const char* text) : SocketValue(kVarString, text == nullptr ? "" : text) {}
SocketValue::SocketValue(std::string text) : SocketValue(kVarString, std::move(text)) {}

SocketValue SocketValue::FromInteger(std::int16_t value) {
    return {kVarInteger, Layout(value)};
}
SocketValue SocketValue::FromLong(std::int32_t value) {
    return {kVarLong, Layout(value)};
}
SocketValue SocketValue::FromSingle(float value) {
    return {kVarSingle, Layout(value)};
}
SocketValue SocketValue::FromDouble(double value) {
    return {kVarDouble, Layout(value)};
}
SocketValue SocketValue::FromCurrency(std::int64_t units) {
    return {kVarCurrency, Layout(units)};
}
SocketValue SocketValue::FromDate(double days) {
    return {kVarDate, Layout(days)};
}
SocketValue SocketValue::FromString(std::string text) {
    return {kVarString, std::move(text)};
}
SocketValue SocketValue::FromBoolean(bool value) {
    // True is stored as the 16-bit -1 that kVarBoolean uses, and AsBoolean counts any nonzero pair
    // of bytes as true.
    return {kVarBoolean, Layout<std::int16_t>(value ? -1 : 0)};
}
SocketValue SocketValue::FromByte(std::uint8_t value) {
    return {kVarByte, Layout(value)};
}
SocketValue SocketValue::FromBytes(std::string bytes) {
    return {kVarByteArray, std::move(bytes)};
}
SocketValue SocketValue::Null() {
    return {kVarNull, {}};
}
SocketValue SocketValue::OfType(int typeCode) {
    return {typeCode, {}};
}

SocketValue SocketValue::FromLayout(int typeCode, std::string bytes) {
    // Scalars are forced to their fixed size: a Long given 2 bytes gains two zero bytes, and one
    // given 6 bytes loses the last two. Text, byte arrays and unsupported types keep their length.
    const int size = FixedSize(typeCode);
    if (size > 0)
        bytes.resize(static_cast<std::size_t>(size), '\0');
    return {typeCode, std::move(bytes)};
}

int SocketValue::FixedSize(int typeCode) {
    switch (typeCode) {
        case kVarByte:
            return 1;
        case kVarInteger:
        case kVarBoolean:
            return 2;
        case kVarLong:
        case kVarSingle:
            return 4;
        case kVarDouble:
        case kVarCurrency:
        case kVarDate:
            return 8;
        default:
            return 0;
    }
}

bool SocketValue::IsSupported(int typeCode) {
    return typeCode == kVarString || typeCode == kVarByteArray || FixedSize(typeCode) > 0;
}

template <typename T>
T SocketValue::Read() const {
    T value{};
    // A buffer shorter than T, such as the empty one from OfType, reads as zero instead of running
    // past its end.
    if (m_bytes.size() >= sizeof(T))
        std::memcpy(&value, m_bytes.data(), sizeof(T));
    return value;
}

std::int16_t SocketValue::AsInteger() const {
    return Read<std::int16_t>();
}
std::int32_t SocketValue::AsLong() const {
    return Read<std::int32_t>();
}
float SocketValue::AsSingle() const {
    return Read<float>();
}
double SocketValue::AsDouble() const {
    return Read<double>();
}
std::int64_t SocketValue::AsCurrency() const {
    return Read<std::int64_t>();
}
double SocketValue::AsDate() const {
    return Read<double>();
}
bool SocketValue::AsBoolean() const {
    return Read<std::int16_t>() != 0;
}
std::uint8_t SocketValue::AsByte() const {
    return Read<std::uint8_t>();
}

bool SocketValue::IsNumeric() const {
    return ToNumber().has_value();
}

std::optional<double> SocketValue::ToNumber() const {
    switch (m_type) {
        case kVarInteger:
            return AsInteger();
        case kVarLong:
            return AsLong();
        case kVarSingle:
            return AsSingle();
        case kVarDouble:
            return AsDouble();
        case kVarCurrency:
            // Currency holds ten-thousandths, so 12345 units gives 1.2345.
            return static_cast<double>(AsCurrency()) / 10000.0;
        case kVarByte:
            return AsByte();
        default:
            return std::nullopt;
    }
}

std::string SocketValue::ToText() const {
    if (m_type == kVarString || m_type == kVarByteArray)
        return m_bytes;
    // Booleans answer True or False, since ToNumber has no case for them.
    if (m_type == kVarBoolean)
        return AsBoolean() ? "True" : "False";
    const auto number = ToNumber();
    // Dates, Null, Empty and unsupported types have no number and give empty text.
    if (!number)
        return {};
    char text[40];
    // %.15g keeps up to 15 significant digits without trailing zeros, so a Long 80 gives "80" and
    // a Double 0.5 gives "0.5".
    std::snprintf(text, sizeof text, "%.15g", *number);
    return text;
}
