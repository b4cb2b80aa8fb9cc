// Operations on the SGF data model shared by the parser and the check pass.
#pragma once

#include <string>

#include "manual/sgf_checker.h"

void SgfFatal(SgfInfo& info, int number, const std::string& text);
// A node as the last child of parent (or the last game tree when parent is null); with
// insert, between parent and its children. Null when the node bound is passed.
SgfNode* SgfNewNode(SgfInfo& info, SgfNode* parent, bool insert);
SgfProperty* SgfNewProperty(SgfNode* node, int id, size_t position, const std::string& ident);
// Appends a value (NUL bytes left out); false when the value bound is passed.
bool SgfNewValue(SgfInfo& info, SgfProperty& property, size_t position, const char* text,
                 size_t length, const char* text2, size_t length2);
void SgfDeleteProperty(SgfNode* node, SgfProperty* property);
