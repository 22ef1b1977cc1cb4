#pragma once

// The console's answers to the GUI-test tool: one instance for the program, made when the
// responder starts. Each request gets the parameter block first (status 0 when it cannot be
// had), then runs the command on the tree or the toolbar it addresses. Failures answer 0
// and leave the block as it was unless a command says otherwise.

#include "GuiTestProtocol.h"
#include "IGuiTestTargets.h"

#include <functional>
#include <string>

namespace guitest {

// Status -1: done, more text follows.
constexpr int32_t kMorePages = -1;
// The toolbar name's own limit, and the separator's from "wrun.ini".
constexpr size_t kNameLimit = 256;
constexpr size_t kSeparatorLimit = 64;

// A button's name from the string of its command id: the tooltip after a line feed, or,
// when that is empty, the string without its last character; otherwise the whole string.
std::string ButtonName(const std::string& commandString);

// The list separator of "wrun.ini" ([WrCfg] HL_LISTVIEW_ITEM_SEPARATOR_STRING, at most 64
// characters, default empty) from the file's text.
std::string SeparatorFromIni(const std::string& iniText);
// The file read where the console looks for it: $XDG_CONFIG_HOME/wrun.ini, else
// ~/.config/wrun.ini (only its first 64 KiB).
std::string ReadWrunSeparator();

class CWRAgentSvc {
 public:
  // memory: the 4096-byte block, or null when it cannot be had (asked on every request).
  // separator: the "wrun.ini" separator (asked when a command needs it).
  CWRAgentSvc(std::function<uint8_t*()> memory, std::function<std::string()> separator);

  int32_t TreeRequest(IGuiTestTree& tree, int32_t code);
  int32_t ToolBarRequest(IGuiTestToolBar& bar, int32_t code);

  // Item paths: the column-0 texts from the top level down, joined by ";".
  static bool ItemPath(const IGuiTestTree& tree, uint32_t item, std::string& path);
  // The item of a path, expanding each ancestor found on the way (0: a part not found).
  static uint32_t FindByPath(IGuiTestTree& tree, const std::string& path);

 private:
  int32_t Page(ParamBlock& block, const std::string& text, int32_t page);
  std::string JoinPaths(const IGuiTestTree& tree, const std::vector<uint32_t>& items,
                        const std::string& separator) const;
  int32_t CheckBoxPoint(IGuiTestTree& tree, ParamBlock& block);

  std::function<uint8_t*()> m_memory;
  std::function<std::string()> m_separator;
  // The texts pages 1 and on of commands 31 and 32 come from.
  std::string m_rowsText;
  std::string m_checkedText;
};

}  // namespace guitest
