#pragma once

// Names of item kinds and captions of items: the name of an ItemType ("Desktop"), the caption
// of one item (a node's description, a user's name, a server's connection state) and the
// server's node kinds with their display names.

#include "util/ItemTypes.h"

#include <cstdint>
#include <string>

class CKernelData;

// Loads the name of the kind into `name`; a value without a name leaves it unchanged.
// The server is not used: the names are the same for every server.
void GetItemTypeName(ItemType type, std::string& name, const CKernelData* server = nullptr);

// The name of a server node kind (NodeTypeMask halves; with the node's row a bridge is told
// by its build): the kind's item type named as above. An unknown kind leaves `name` as is.
void GetNodeTypeName(uint32_t maskLow, uint32_t maskHigh, std::string& name,
                     const uint8_t* row = nullptr, const CKernelData* server = nullptr);

// The caption of an item. Without a row but with a key and a server, the row is the server's
// NodeBase row of that key. serverDetail: a server item reads SysName - address.
std::string GetItemCaption(ItemType type, const CKernelData* server, const uint8_t* row,
                           const char* key, bool serverDetail);

// Whether a folder's caption is read from the row it is made for (the product folders);
// every other folder kind has one caption.
bool FolderCaptionFromRow(ItemType type);

// The product name the server holds for a NodeBase row (empty when none): a product folder's
// caption depends on nothing else.
std::string ProductNameOf(const CKernelData* server, const uint8_t* row);
// The same for the node of that Number.
std::string ProductNameOfNumber(const CKernelData* server, const std::string& number);

// The item type of a server node kind (NodeTypeMask): exactly one known bit, else 0. With a
// NodeBase row of `server`, a conference bridge is refined by its BuildNumber.
ItemType KindItemType(uint32_t maskLow, uint32_t maskHigh, const CKernelData* server = nullptr,
                      const uint8_t* row = nullptr);

// The kind's display name, which is also the Number of its template row; null for none.
const char* NodeKindName(uint32_t maskLow, uint32_t maskHigh);
