#pragma once
// Command routing through message maps: each class names its base class's map
// and its own entries; a command goes to the first handler found from the most
// derived map towards the root.

class CCmdTarget;
using CommandHandler = void (CCmdTarget::*)();

struct MessageMapEntry {
    unsigned int id;
    CommandHandler handler;
};

struct MessageMap {
    const MessageMap* base;
    const MessageMapEntry* entries;
    unsigned int count;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;
    virtual const MessageMap* GetMessageMap() const;

    // Calls the handler of command id; false when no map in the chain has one.
    bool OnCmdMsg(unsigned int id);

protected:
    static const MessageMap messageMap;
};
