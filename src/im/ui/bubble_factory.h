#pragma once

class BaseBubbleForm;
struct BaseBubbleInfo;

// The content bubble of a record by its message type, parentless, with its own copy
// of the record; null for a type without one or a record of another class.
BaseBubbleForm* CreateContentBubble(const BaseBubbleInfo& info);
