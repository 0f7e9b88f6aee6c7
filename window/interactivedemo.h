/*
 * Declares the entry point that turns a set-up Updater form into the interactive demo.
 */
#pragma once

class QString;
class QWidget;
struct Ui_Updater;

void setupInteractiveDemo(QWidget *window, Ui_Updater *form, const QString &accent);
