#include "shell/webview2/page_message.hpp"

#include <gtest/gtest.h>

namespace {

using shell::Json;
using shell::webview2::page_reply_text;
using shell::webview2::parse_page_message;

TEST(PageMessage, ACallOfTheApiCarriesItsIdCommandArgumentsAndKey) {
    const auto message = parse_page_message(
        std::string(R"({"id":7,"cmd":"plugin:x|y","args":"{\"b\":1,\"a\":[2]}","raw":false,"key":"k1","url":"x"})"));
    EXPECT_EQ(message.id, Json(7));
    EXPECT_EQ(message.command, "plugin:x|y");
    // The arguments' text as the page made it, for the command to read if it takes any.
    EXPECT_EQ(message.args, R"({"b":1,"a":[2]})");
    EXPECT_FALSE(message.raw);
    EXPECT_EQ(message.invoke_key, "k1");

    const auto bytes = parse_page_message(std::string(R"({"id":8,"cmd":"c","args":"[1,2]","raw":true,"key":"k"})"));
    EXPECT_TRUE(bytes.raw);
    EXPECT_EQ(bytes.args, "[1,2]");
}

TEST(PageMessage, ArgumentsAreNotParsedHere) {
    const auto message = parse_page_message(std::string(R"({"id":1,"cmd":"c","args":"{nope","key":"k"})"));
    EXPECT_EQ(message.args, "{nope");
    EXPECT_EQ(message.invoke_key, "k");
    EXPECT_EQ(message.id, Json(1));
}

TEST(PageMessage, AnythingElseGoesToTheAccessCheckWithoutKeyAndGetsNoReply) {
    const std::optional<std::string> cases[] = {
        std::nullopt,  // a message that is no string
        std::string("not json"),
        std::string("[1,2]"),
        std::string("\"text\""),
        std::string(R"({"cmd":"c","args":"null","key":"k"})"),           // no id
        std::string(R"({"id":"1","cmd":"c","args":"null","key":"k"})"),  // id no integer
        std::string(R"({"id":1.5,"cmd":"c","args":"null","key":"k"})"),
        std::string(R"({"id":1,"args":"null","key":"k"})"),             // no command
        std::string(R"({"id":1,"cmd":"c","args":{"a":1},"key":"k"})"),  // arguments no text
        std::string(R"({"id":1,"cmd":"c","args":"null"})"),             // no key
        std::string(R"({"id":1,"cmd":"c","args":"null","key":5})"),
        std::string(R"({"id":1,"cmd":"c","args":"null","key":"k","raw":"yes"})"),
    };
    for (const auto& text : cases) {
        const auto message = parse_page_message(text);
        EXPECT_EQ(message.invoke_key, "") << text.value_or("(no string)");
        EXPECT_TRUE(message.id.is_null()) << text.value_or("(no string)");
    }
    // The command stays for the access check's line.
    EXPECT_EQ(parse_page_message(std::string(R"({"id":1,"cmd":"c","args":"null"})")).command, "c");
}

// Only the id at the text's end is read from a message too large to parse, and only in the API's form.
TEST(OversizedMessageId, IsReadFromTheEndOnlyInTheApisForm) {
    using shell::webview2::oversized_message_id;
    const std::wstring big(20000, L'x');
    struct Case {
        std::wstring text;
        Json id;
        const char* reason;
    } const cases[] = {
        {L"{\"cmd\":\"" + big + L"\",\"id\":42}", Json(42), "the API puts the id last"},
        {L",\"id\":1}", Json(1), "nothing before it is looked at"},
        {L"{\"id\":42,\"cmd\":\"" + big + L"\"}", Json(), "an id elsewhere is not searched for"},
        {L"{\"x\":1,\"id\":42 }", Json(), "nothing after the digits"},
        {L"{\"x\":1,\"id\":-4}", Json(), "no sign"},
        {L"{\"x\":1,\"id\":}", Json(), "no digits"},
        {L"{\"x\":1,\"id\":1234567890123456}", Json(), "more digits than an id of the API has"},
        {L"{\"x\":1,\"xid\":5}", Json(), "another key"},
        {L"", Json(), "empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(oversized_message_id(c.text), c.id) << c.reason;
}

TEST(PageReplyText, IsTheCompactAnswerWithTheCallsId) {
    EXPECT_EQ(page_reply_text(Json(7), true, R"({"a":1})"), R"({"id":7,"ok":true,"value":{"a":1}})");
    EXPECT_EQ(page_reply_text(Json(9007199254740993LL), false, R"("Clave incorrecta")"),
              R"({"id":9007199254740993,"ok":false,"value":"Clave incorrecta"})");
    // The text round-trips as the page's API reads it.
    const Json reply = Json::parse(page_reply_text(Json(-3), true, "null"));
    EXPECT_EQ(reply["id"], Json(-3));
    EXPECT_TRUE(reply["value"].is_null());
}

}  // namespace
