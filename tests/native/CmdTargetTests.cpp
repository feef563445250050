/*
 * Sends a command to an object of a derived class and checks that it reaches the handler in its
 * base class's message map, and that an unmapped command reports false.
 */
#include "framework/CmdTarget.h"

#include <gtest/gtest.h>

namespace {

const unsigned int kHelp = 0xE146;

class Base : public CCmdTarget {
public:
    const MessageMap* GetMessageMap() const override { return &map; }
    void OnHelp() { ++helpCalls; }
    int helpCalls = 0;
    static const MessageMap map;
};
const MessageMapEntry kBaseEntries[] = {{kHelp, static_cast<CommandHandler>(&Base::OnHelp)}};
const MessageMap Base::map = {nullptr, kBaseEntries, 1};

class Derived : public Base {
public:
    const MessageMap* GetMessageMap() const override { return &derivedMap; }
    static const MessageMap derivedMap;
};
// Has no entries of its own, so a lookup only succeeds by following the link to Base::map.
const MessageMap Derived::derivedMap = {&Base::map, nullptr, 0};

TEST(CmdTarget, CommandsReachTheHandlerOfTheNearestMap) {
    Derived target;
    EXPECT_TRUE(target.OnCmdMsg(kHelp));
    EXPECT_EQ(target.helpCalls, 1);
    EXPECT_FALSE(target.OnCmdMsg(kHelp + 1));
    EXPECT_EQ(target.helpCalls, 1);
}

} // namespace
