/*
 * Builds a modal options dialog entirely from stack objects and runs it until it is accepted or
 * closed.
 */
#include "window/optionsdialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void openOptionsDialog(QWidget *parent)
{
    // Declared first so it is destroyed last. The widgets, reparented to it by addWidget, are
    // destroyed before it and leave its child list, so the dialog never deletes them a second
    // time.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Tùy chọn · Demo"));
    // Constructing the layout on the dialog makes it the dialog's layout.
    QVBoxLayout layout(&dialog);

    QLabel heading(QStringLiteral("THIẾT LẬP TRÌNH DIỄN"));
    layout.addWidget(&heading);
    QCheckBox sound(QStringLiteral("Âm thanh giao diện"));
    sound.setChecked(true);
    layout.addWidget(&sound);
    QCheckBox autoEnter(QStringLiteral("Tự động vào game sau cập nhật"));
    layout.addWidget(&autoEnter);
    QLabel note(QStringLiteral("Các tùy chọn chỉ minh họa, không ghi cấu hình game."));
    layout.addWidget(&note);
    QPushButton accept(QStringLiteral("Đồng ý"));
    layout.addWidget(&accept);

    QObject::connect(&accept, &QAbstractButton::clicked, &dialog, &QDialog::accept);
    dialog.setStyleSheet(QStringLiteral(
        "QDialog{background:#182426;} QLabel,QCheckBox{color:#ecdbb2;padding:8px;} "
        "QPushButton{padding:10px;background:#b98c42;color:#181a16;}"));
    // The result is ignored, so accepting and closing end the same way.
    dialog.exec();
}
