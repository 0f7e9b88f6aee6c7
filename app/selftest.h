#pragma once

class DemoWindow;
class QTimer;
struct Ui_Updater;

// "--snapshot" and "--verify": returns 0, 1 (screenshot not saved) or 2
// (a check failed).
int runSelfTest(DemoWindow *window, Ui_Updater *form, QTimer *progressTimer, bool verify);
