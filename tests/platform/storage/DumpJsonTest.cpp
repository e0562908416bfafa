/*
 * Checks the JSON text made from stored preferences, from single values up to a whole store. Two
 * table tests call FormatJsonFloat and AppendJsonString directly, and the last test fills a
 * PrefStore and compares its complete DumpJson text. Expected strings pin the exact format, while
 * strtof and a JSON parser confirm that other readers accept the result.
 */
#include "platform/storage/JsonText.h"
#include "platform/storage/PrefStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <limits>

namespace lap {
namespace {

TEST(DumpJson, FloatsKeepADecimalPointAndReadBackExactly) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {1.0f, "1.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {2.5f, "2.5"},
        {0.1f, "0.1"},
        {1e20f, "1.0e+20"},
        {100.0f, "100.0"},
        {std::numeric_limits<float>::infinity(), "null"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatJsonFloat(c.value), c.text) << c.value;
    // Every finite float of a sample reads back as itself.
    for (uint32_t bits = 0x00000001u; bits < 0x7f800000u; bits += 0x00123457u) {
        // Bit patterns from 1 (the smallest denormal) up to just below 0x7f800000 (infinity) are
        // the positive finite floats. The stride picks about 1,800 of them, spread over all
        // magnitudes.
        const float f = std::bit_cast<float>(bits);
        const std::string text = FormatJsonFloat(f);
        ASSERT_NE(text.find('.'), std::string::npos) << text;
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), f) << text;
    }
}

TEST(DumpJson, StringsAreEscapedAndInvalidUtf8Replaced) {
    struct Case {
        const char* name;
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", "Buttons", "\"Buttons\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"controls", "l1\nl2\t\x01", "\"l1\\nl2\\t\\u0001\""},
        {"nul", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"utf-8 kept", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"lone continuation byte", "a\x80z", "\"a\\ufffdz\""},
        {"truncated sequence", "\xe2\x9c", "\"\\ufffd\\ufffd\""},
        {"overlong", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        AppendJsonString(out, c.in);
        EXPECT_EQ(out, c.out);
        EXPECT_FALSE(nlohmann::json::parse(out, nullptr, false).is_discarded());
    }
}

TEST(DumpJson, WholeStoreIsOneSortedObject) {
    PrefStore s;
    EXPECT_EQ(s.DumpJson(), "{}");
    s.SetInt("b", -3);
    s.SetFloat("a", 1.0f);
    s.SetString("C", "x\"y");
    s.SetInt("funds:mymoney", 5000);
    s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    const std::string text = s.DumpJson();
    // Keys come out in byte order, whatever order they were set in, so "C" (0x43) stands before
    // "a" (0x61).
    EXPECT_EQ(text,
              "{\n"
              "  \"C\": \"x\\\"y\",\n"
              "  \"a\": 1.0,\n"
              "  \"b\": -3,\n"
              "  \"funds:mymoney\": 5000,\n"
              "  \"nan\": null\n"
              "}");
    const auto parsed = nlohmann::json::parse(text);
    // The decimal point alone carries the type: 1.0 parses as a float, while a bare 1 would come
    // back as an integer.
    EXPECT_TRUE(parsed["a"].is_number_float());
    EXPECT_TRUE(parsed["b"].is_number_integer());
}

}  // namespace
}  // namespace lap
