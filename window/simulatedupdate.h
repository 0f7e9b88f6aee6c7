#pragma once

#include <QString>

class QTimer;
class QWidget;
struct Ui_Updater;

// What one tick of the imitated update needs.
struct ProgressTickCapture
{
    Ui_Updater *form;
    int *counter;
};

// What the form shows at one position of the 330-tick cycle.
struct DemoTickState
{
    int total;
    int current;
    QString message1;
    QString message2;
};

constexpr int kDemoCycleTicks = 330;
constexpr int kDemoTickMs = 90;

DemoTickState demoTickState(int counter);
void tickDemoProgress(const ProgressTickCapture &capture);

struct DemoProgress
{
    QTimer *timer;
    int *counter;
};

// Creates the marked 90 ms progress timer as a child of the window, with its
// heap counter, starts it and shows the first tick at once.
DemoProgress startDemoProgress(QWidget *window, Ui_Updater *form);

void restartDemoProgress(QTimer *timer, const ProgressTickCapture &capture);
void toggleDemoProgress(QTimer *timer, Ui_Updater *form);
