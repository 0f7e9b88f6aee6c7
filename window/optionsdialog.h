#pragma once

class QWidget;

// Shows the modal demo options dialog; nothing of it is read back or stored.
void openOptionsDialog(QWidget *parent);
