#include "testsupport.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void windowAfterStartUp();
};

void StartupTest::windowAfterStartUp()
{
    PreviewWindow preview;
    preview.show();
    QCOMPARE(preview.window.windowTitle(), QStringLiteral("Velmora Dravon - Kestrine · Preview"));
    QCOMPARE(preview.form.btnStartStop->text(), QStringLiteral("Dừng Lại"));
    QVERIFY(preview.form.rbtnResolution1024->isChecked());
    QVERIFY(preview.progressTimer);
}

PREVIEW_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
