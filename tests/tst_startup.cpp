/*
 * Checks the program in the state start-up leaves it in. The bundled bold face must be registered
 * and hold a glyph for every non-space code point of every text the program shows. The window must
 * be frameless, translucent and 960×640, with its title, icon, default caption and checked
 * resolution, and the animated background must sit first under the central widget. Exactly one
 * marked progress timer must run at 90 ms. Further cases check that start/stop pauses and resumes
 * rather than restarting, and which document the news pane ends on. Each case builds its own
 * PreviewWindow, so no state carries over between cases.
 */
#include "testsupport.h"

#include "background/animatedframe.h"

#include <QFile>
#include <QFontDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>

namespace {

// Every text the program itself shows, in every mode.
const char *const kProgramTexts[] = {
    "Velmora Dravon - Kestrine · Preview",
    "Bắt Đầu", "Chạy Lại", "Dừng Lại", "Auto Train", "CỬA SỔ GAME LỚN", "CỬA SỔ GAME NHỎ",
    "Cấu Hình", "Hiện tại", "Toàn bộ", "Auto PK",
    "Đang kết nối máy chủ cập nhật…", "Đang kiểm tra phiên bản client", "Đang tải: data/world.pak",
    "100%  ·  11.5 MB/s  ·  DEMO", "Đang kiểm tra dữ liệu…", "Xác minh tập tin hoàn tất",
    "Cập nhật hoàn tất · Sẵn sàng vào game", "Bản trình diễn · Kéo nền để di chuyển",
    "Chào mừng anh hùng bước vào giang hồ!", "DEMO · Không khởi chạy game thật",
    "Trình diễn vào game — nhấn CẬP NHẬT để chạy lại", "DEMO · Auto luyện công đã sẵn sàng",
    "DEMO · Auto PK đã sẵn sàng", "Tin tức minh họa — không mở trình duyệt bên ngoài",
    "Nhấn để trải nghiệm mô phỏng giao diện", "AutoUpdate - Interactive Design Demo",
    "Tùy chọn · Demo", "THIẾT LẬP TRÌNH DIỄN", "Âm thanh giao diện", "Tự động vào game sau cập nhật",
    "Các tùy chọn chỉ minh họa, không ghi cấu hình game.", "Đồng ý",
    "Đang cập nhật phiên bản mới... (72%)", "PREVIEW · Không tải dữ liệu game",
    "Khai Mở Server Mới: Velmora 01", "Tham gia giang hồ và nhận quà tân thủ",
    "Sự Kiện Đua Top Lực Chiến", "Tranh tài cao thủ, chinh phục phần thưởng",
    "Cập Nhật Phiên Bản Mới", "Tải bản cập nhật để trải nghiệm ngay",
    "◆", "08/11", "Khai mở tính năng Liên Đấu", "Lịch Công Thành Chiến tuần này",
    "Quà tặng tân thủ · Giftcode", "Hướng dẫn tải và cài đặt", "DEMO GIAO DIỆN · Không kết nối máy chủ",
    "DEMO · Không khởi chạy game thật",
};

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void embeddedFaceIsTahomaBold();
    void embeddedFaceCoversEveryText_data();
    void embeddedFaceCoversEveryText();
    void windowAfterStartUp();
    void progressTimerIsTheWindowsMarkedChild();
    void startStopPausesInsteadOfRestarting();
    void newsPaneShowsTheFinalDocument();
};

// Families come from the font database, so the bundled face must already be registered when this
// runs.
void StartupTest::embeddedFaceIsTahomaBold()
{
    const QStringList families = QFontDatabase().families();
    QVERIFY(families.contains(QStringLiteral("Tahoma")));
    QVERIFY(QFontDatabase().styles(QStringLiteral("Tahoma")).contains(QStringLiteral("Bold")));
    QVERIFY(QFontDatabase().bold(QStringLiteral("Tahoma"), QStringLiteral("Bold")));
}

void StartupTest::embeddedFaceCoversEveryText_data()
{
    // Each text becomes a row named by the text itself, so a failure names the caption.
    QTest::addColumn<QString>("text");
    for (const char *text : kProgramTexts)
        QTest::newRow(text) << QString::fromUtf8(text);
}

void StartupTest::embeddedFaceCoversEveryText()
{
    QFETCH(QString, text);
    // Texts must be precomposed (NFC), so each accented letter is checked as a single code point
    // rather than as a base letter plus marks.
    QCOMPARE(text, text.normalized(QString::NormalizationForm_C));

    QFile file(QStringLiteral(":/data/Res/UI_THORNVALE_NET/TAHOMABD.TTF"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The face is loaded straight from the resource at 12 px; glyph coverage does not depend on
    // the size.
    const QRawFont face(file.readAll(), 12);
    QVERIFY(face.isValid());
    // toUcs4 joins surrogate pairs, so characters outside the BMP are checked as one code point.
    const QVector<uint> codePoints = text.toUcs4();
    for (uint codePoint : codePoints) {
        // Blanks need no glyph.
        if (QChar::isSpace(codePoint))
            continue;
        // The failure message gives the missing code point as U+ followed by at least four
        // zero-padded hex digits.
        QVERIFY2(face.supportsCharacter(codePoint),
                 qPrintable(QStringLiteral("U+%1").arg(codePoint, 4, 16, QLatin1Char('0'))));
    }
}

void StartupTest::windowAfterStartUp()
{
    PreviewWindow preview;
    preview.show();
    DemoWindow &window = preview.window;
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(window.size(), QSize(960, 640));
    QCOMPARE(window.objectName(), QStringLiteral("Updater"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Velmora Dravon - Kestrine · Preview"));
    QVERIFY(!window.windowIcon().isNull());
    QCOMPARE(window.windowOpacity(), 1.0);
    // Start-up leaves the update running, so the button shows the running caption.
    QCOMPARE(preview.form.btnStartStop->text(), QStringLiteral("Dừng Lại"));
    QVERIFY(preview.form.rbtnResolution1024->isChecked());
    QVERIFY(!preview.form.rbtnResolution800->isChecked());

    auto *background = window.findChild<QWidget *>(QStringLiteral("velmoraAnimatedFrame"));
    QVERIFY(background);
    QCOMPARE(background->parentWidget(), preview.form.centralWidget);
    // The background is the central widget's first child, so the later siblings paint above it,
    // and it covers the whole window.
    QCOMPARE(preview.form.centralWidget->children().first(), background);
    QCOMPARE(background->geometry(), QRect(0, 0, 960, 640));
}

void StartupTest::progressTimerIsTheWindowsMarkedChild()
{
    PreviewWindow preview;
    QVERIFY(preview.progressTimer);
    QCOMPARE(preview.progressTimer->parent(), &preview.window);
    QCOMPARE(preview.progressTimer->property("keldocsDemoProgress"), QVariant(true));
    QVERIFY(preview.progressTimer->isActive());
    QCOMPARE(preview.progressTimer->interval(), 90);

    // The background's own timer lives below the background, unmarked.
    const QList<QTimer *> marked = [&] {
        QList<QTimer *> found;
        // findChildren searches the whole tree by default, so nested timers are examined too, and
        // the marked timer must be the only match.
        for (QTimer *timer : preview.window.findChildren<QTimer *>())
            if (timer->property("keldocsDemoProgress").toBool())
                found << timer;
        return found;
    }();
    QCOMPARE(marked, QList<QTimer *>{preview.progressTimer});
}

void StartupTest::startStopPausesInsteadOfRestarting()
{
    PreviewWindow preview;
    preview.show();
    // Early in the cycle Total is half the tick counter, so a value of 2 means at least four ticks
    // have run.
    QTRY_VERIFY(preview.form.downloadProgress_Total->value() >= 2);
    preview.form.btnStartStop->click();
    QVERIFY(!preview.progressTimer->isActive());
    QCOMPARE(preview.form.btnStartStop->text(), QStringLiteral("Chạy Lại"));
    const int paused = preview.form.downloadProgress_Total->value();
    // 250 ms spans more than two 90 ms intervals, which is enough for Total to rise by one if the
    // timer were still running.
    QTest::qWait(250);
    QCOMPARE(preview.form.downloadProgress_Total->value(), paused);

    preview.form.btnStartStop->click();
    QVERIFY(preview.progressTimer->isActive());
    QCOMPARE(preview.form.btnStartStop->text(), QStringLiteral("Dừng Lại"));
    // A restart would have gone back to the first tick at once.
    QCOMPARE(preview.form.downloadProgress_Total->value(), paused);
    // After the resume the value moves on from the paused value, not from 0.
    QTRY_VERIFY(preview.form.downloadProgress_Total->value() > paused);
}

void StartupTest::newsPaneShowsTheFinalDocument()
{
    PreviewWindow preview;
    const QString text = preview.form.webView->page()->mainFrame()->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("Khai Mở Server Mới: Velmora 01")), qPrintable(text));
    // This headline appears in another news text among the program's texts; its absence shows that
    // the pane does not hold that document.
    QVERIFY(!text.contains(QStringLiteral("Liên Đấu")));
}

PREVIEW_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
