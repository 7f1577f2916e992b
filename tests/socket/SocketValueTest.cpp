/*
 * Checks SocketValue's wire form and conversions. The kLayouts table drives the first test: for
 * each row it checks the type code and the exact bytes, then feeds those bytes back through
 * FromLayout and expects the same value. The other tests check single calls: scalar read-back,
 * which values count as numeric, the text form, emptiness, and which type codes IsSupported
 * accepts.
 */
#include <gtest/gtest.h>

#include "socket/SocketValue.h"

namespace {

// One table row: a name for the failure trace, the value under test, and the type code and bytes
// it must produce.
struct LayoutCase {
    const char* name;
    SocketValue value;
    int typeCode;
    // Rows build their bytes with an explicit length, because an embedded zero byte would cut a
    // plain C string literal short.
    std::string bytes;
};

// The wire layouts written out by hand, so a wrong size, sign or byte order shows.
const LayoutCase kLayouts[] = {
    {"Integer", SocketValue::FromInteger(0x1234), kVarInteger, std::string("\x34\x12", 2)},
    {"Integer negative", SocketValue::FromInteger(-2), kVarInteger, std::string("\xfe\xff", 2)},
    {"Long", SocketValue::FromLong(0x01020304), kVarLong, std::string("\x04\x03\x02\x01", 4)},
    {"Long from int", SocketValue(-2), kVarLong, std::string("\xfe\xff\xff\xff", 4)},
    {"Single", SocketValue::FromSingle(1.0f), kVarSingle, std::string("\x00\x00\x80\x3f", 4)},
    {"Double", SocketValue::FromDouble(1.0), kVarDouble, std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8)},
    {"Currency", SocketValue::FromCurrency(12345), kVarCurrency,
     std::string("\x39\x30\x00\x00\x00\x00\x00\x00", 8)},
    {"Date", SocketValue::FromDate(2.5), kVarDate, std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8)},
    {"Boolean true", SocketValue::FromBoolean(true), kVarBoolean, std::string("\xff\xff", 2)},
    {"Boolean false", SocketValue::FromBoolean(false), kVarBoolean, std::string("\x00\x00", 2)},
    {"Byte", SocketValue::FromByte(0xab), kVarByte, std::string("\xab", 1)},
    {"String", SocketValue("Hi\xe9"), kVarString, "Hi\xe9"},
    {"Byte array", SocketValue::FromBytes(std::string("\x00\x01", 2)), kVarByteArray,
     std::string("\x00\x01", 2)},
};

}  // namespace

TEST(SocketValue, EachTypeHasItsCodeAndByteLayout) {
    for (const auto& c : kLayouts) {
        // Tags every failure inside this pass with the row's name, so a failing row is identified
        // even though all rows share one loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.TypeCode(), c.typeCode);
        EXPECT_EQ(c.value.Bytes(), c.bytes);
        // Reading the layout back gives the same value.
        EXPECT_EQ(SocketValue::FromLayout(c.typeCode, c.bytes), c.value);
    }
}

TEST(SocketValue, ScalarsReadBackAndNumbersAreRecognised) {
    // These literals may be passed as plain C strings because they hold no zero byte; the currency
    // layout below does, so it needs its length 8.
    EXPECT_EQ(SocketValue::FromLayout(kVarInteger, "\xfe\xff").AsInteger(), -2);
    EXPECT_EQ(SocketValue::FromLayout(kVarLong, "\x04\x03\x02\x01").AsLong(), 0x01020304);
    EXPECT_EQ(SocketValue::FromLayout(kVarCurrency, std::string("\x39\x30\0\0\0\0\0\0", 8)).AsCurrency(),
              12345);
    EXPECT_TRUE(SocketValue::FromLayout(kVarBoolean, "\xff\xff").AsBoolean());

    // A currency of 12345 reads back as the number 1.2345, so ToNumber divides the stored integer
    // by 10000.
    EXPECT_EQ(SocketValue::FromCurrency(12345).ToNumber(), 1.2345);
    EXPECT_EQ(SocketValue::FromByte(80).ToNumber(), 80.0);
    // Only number types count as numeric: a text that reads as a number, a boolean and an empty
    // value are all refused.
    EXPECT_FALSE(SocketValue("80").IsNumeric());
    EXPECT_FALSE(SocketValue::FromBoolean(true).IsNumeric());
    EXPECT_FALSE(SocketValue().IsNumeric());

    // A number's text form is its plain decimal digits, and Null gives an empty text.
    EXPECT_EQ(SocketValue(8080).ToText(), "8080");
    EXPECT_EQ(SocketValue::Null().ToText(), "");
    EXPECT_TRUE(SocketValue().IsEmpty());
    EXPECT_FALSE(SocketValue("").IsEmpty());  // an empty text is still a text
}

// Both lists are exact codes; streaming code into each check names the one that failed.
TEST(SocketValue, OnlyTheListedTypesAreSupported) {
    for (int code : {2, 3, 4, 5, 6, 7, 8, 11, 17, 8209})
        EXPECT_TRUE(SocketValue::IsSupported(code)) << code;
    for (int code : {0, 1, 9, 10, 12, 14, 20, 8200})
        EXPECT_FALSE(SocketValue::IsSupported(code)) << code;
}
