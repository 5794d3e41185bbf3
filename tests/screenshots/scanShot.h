#pragma once
// The main window of a network device scanning three pages from the fake
// scanner: while the job runs, and after its result reached the preview.

class QWidget;

// While the job runs: the window grabbed in the middle of the scan, shown as
// a picture (the scan itself holds the event loop until it ends).
QWidget* makeScanningWindow();
// After the scan: the window itself, pages in the preview.
QWidget* makeScannedWindow();
