/*
 * Looks up a command id map by map and calls the matching member function on this object.
 */
#include "framework/CmdTarget.h"

// The null base of this root map ends the walk in OnCmdMsg.
const MessageMap CCmdTarget::messageMap = {nullptr, nullptr, 0};

const MessageMap* CCmdTarget::GetMessageMap() const {
    return &messageMap;
}

bool CCmdTarget::OnCmdMsg(unsigned int id) {
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (unsigned int i = 0; i < map->count; ++i) {
            if (map->entries[i].id == id) {
                (this->*map->entries[i].handler)();
                return true;
            }
        }
    }
    return false;
}
