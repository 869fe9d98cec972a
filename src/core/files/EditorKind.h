#pragma once
// How a column of a table editor is edited: typed text, a list, or a Y/N check box.

namespace telvan {

enum class EditorKind { edNormal, edComboList, edDataCheckBox };

} // namespace telvan
