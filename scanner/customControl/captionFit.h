#pragma once
// A caption placed by its own geometry in a window of fixed size (a waiting
// or cancelling note in a large face): with a larger desktop font its text
// may not fit the label, so the face steps down from the size asked for
// until it does, never below the desktop's own size. What still does not fit
// there is whole in the tool tip.

class QLabel;

namespace captionFit {

// Fits label's text now; pointSize is the size asked for (0: the label's
// size when it was first fitted, the form's).
void fit(QLabel* label, int pointSize = 0);

} // namespace captionFit
