#pragma once
// A read-only text box that never scrolls itself: as high as its text at the
// width it has (at least its own minimum height), its scroll bars off. Used
// inside a scroll area, which then scrolls the box with everything around it
// (no scroll bar inside a scrolling panel).

class QTextEdit;

namespace textBoxHeight {

// Makes box follow its text's height; a second call changes nothing.
void install(QTextEdit* box);

// The height the box takes for its text at its width now.
int heightForText(const QTextEdit* box);

} // namespace textBoxHeight
