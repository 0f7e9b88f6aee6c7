/*
 * Tests the form that Ui_Updater::setupUi builds against a table of expected widgets and texts.
 * initTestCase builds one form on a DemoWindow and installs a BuildWatch filter on the
 * application, so each widget's font and palette are recorded before a sheet styles it, along with
 * every widget child as it is added. It also shows one PreviewWindow and prepares a second one
 * whose texts are overwritten and then restored by retranslateUi. rows checks each widget from
 * rowsOf against a FormRow; anything a row does not name is compared with a fresh widget of its
 * class. texts checks the steps() table on both forms, and the remaining tests cover translation
 * lookups, window properties, creation and stacking order, and connected signals. Every test reads
 * state that initTestCase sets up.
 */
#include "testsupport.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QHash>
#include <QLabel>
#include <QMetaMethod>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTimer>
#include <QTranslator>
#include <QWebView>

#include <functional>

namespace {

// The 25 widgets of the record, in the order the form lists them.
QVector<QWidget *> rowsOf(const Ui_Updater &f)
{
    // Positions in this vector are the row numbers used by FormRow::index and Step::row. Entry 0
    // is parented to the window, and the rest are children of centralWidget in this order.
    return {f.centralWidget, f.lblUpdateMsg2, f.releaseNotes, f.streamedMessages, f.btnStartGame,
            f.lblUpdateMsg1, f.btnStartStop, f.btnExit, f.webView, f.btnHide,
            f.btnBatAuto, f.downloadProgress_Total, f.downloadProgress_Current, f.rbtnResolution1024,
            f.rbtnResolution800, f.btnOpenConfigDlg, f.toolButton_fan_1, f.lblCurrentProcess,
            f.lblTotalProcess, f.label, f.btnOpenAutoPK, f.tia2, f.since, f.tia1, f.since_2};
}

// Watches setupUi build the form. The sheets that come later replace parts of
// the fonts and palettes the rows set, so a widget's own values are the ones
// it had at its last event before a sheet first styled it.
class BuildWatch : public QObject
{
public:
    // A widget's font, palette and explicit-font flag as they stood at its last event before a
    // sheet applied.
    struct Before
    {
        QFont font;
        QPalette palette;
        // Taken from WA_SetFont: true only when the font was set on the widget itself rather than
        // inherited.
        bool ownFont = false;
    };
    // Each event rewrites the entry until the widget gains WA_StyleSheet; after that the entry
    // stays as it was.
    QHash<QObject *, Before> before;
    // Records widget children only, in the order their ChildAdded events arrive, whatever object
    // they join.
    QVector<QPair<QObject *, QObject *>> created; // parent, child

    // Installed on the application, so it sees events for every object while setupUi runs.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                created.append(qMakePair(watched, child));
        }
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (!widget->testAttribute(Qt::WA_StyleSheet))
                before[widget] = {widget->font(), widget->palette(), widget->testAttribute(Qt::WA_SetFont)};
        }
        // Returning false passes every event on, so setupUi behaves exactly as it would without
        // the watch.
        return false;
    }
};

// Selects which palette expectations checkPalette applies to a row.
enum class Look { Plain, Gold, Browser };

// One row of the form, with the values its description names; what a row
// does not name must stay as a fresh widget of its class has it.
struct FormRow
{
    int index = 0;
    QString name;
    QByteArray className;
    QRect geometry;
    bool shown = false;
    Look look = Look::Plain;
    bool fixedPolicy = false;
    // QFont resolve bits that the row's own font sets. Zero means the row names no font, so
    // ownFont must be false.
    uint fontMask = 0;
    // -1 means the row names no size; rows() then expects the window's 6 points. A weight of -1
    // likewise means QFont::Normal.
    int pointSize = -1;
    int weight = -1;
    QString family;
    bool handCursor = false;
    // -1 means the focus policy must match a fresh widget of the same class.
    int focusPolicy = -1;
    // 0 means the alignment must match a fresh widget's.
    int alignment = 0;
    // An empty but non-null string, as textBrowser sets, requires an empty sheet.
    QString sheet; // null: the sheet comes from retranslateUi
    bool browser = false;
    bool progress = false;
    bool textVisible = true;
    bool leftToRight = false;
    bool checked = false;
    // A null url skips the URL check. Only the web view row fills it in.
    QString url;

    FormRow &gold() { look = Look::Gold; return *this; }
    FormRow &fixed() { fixedPolicy = true; return *this; }
    FormRow &size(int points) { fontMask |= QFont::SizeResolved; pointSize = points; return *this; }
    FormRow &weighted(int w) { fontMask |= QFont::WeightResolved; weight = w; return *this; }
    FormRow &hand() { handCursor = true; return *this; }
    FormRow &align(Qt::Alignment a) { alignment = int(a); return *this; }
    FormRow &styled(const QString &s) { sheet = s; return *this; }
    // Bundles everything both browser rows share: a fixed policy, the browser palette, a 10-point
    // font, an empty sheet and the frame and scroll-bar checks.
    FormRow &textBrowser()
    {
        fixed();
        look = Look::Browser;
        size(10);
        browser = true;
        sheet = QStringLiteral("");
        return *this;
    }
    // Progress rows always expect Qt::NoFocus. Only their alignment and text visibility differ.
    FormRow &progressBar(Qt::Alignment a, bool text)
    {
        progress = true;
        focusPolicy = Qt::NoFocus;
        textVisible = text;
        return align(a);
    }
    // Besides size 8 and weight 9, sets the family and style resolve bits, so rows() expects
    // exactly these four bits beyond the window's.
    FormRow &fileBarFont()
    {
        fontMask |= QFont::FamilyResolved | QFont::StyleResolved;
        family = QStringLiteral("MS Shell Dlg 2");
        return size(8).weighted(9);
    }
    FormRow &leftToRightSet() { leftToRight = true; return *this; }
    FormRow &isChecked() { checked = true; return *this; }
};

// Starts a row with only identity, geometry and visibility set. The chained calls above add the
// rest, and unnamed fields keep their defaults.
FormRow row(int index, const char *name, const char *className, QRect geometry, bool shown)
{
    FormRow r;
    r.index = index;
    r.name = QString::fromLatin1(name);
    r.className = className;
    r.geometry = geometry;
    r.shown = shown;
    return r;
}

// Geometry expected of the rows that stay hidden, on both the built and the shown form.
const QRect kHidden(0, 0, 1, 1);
constexpr bool kShown = true;
constexpr bool kHiddenRow = false;

// Returns null for a class name not in the table, which rows() reports through QVERIFY(fresh). The
// table is built again on each call.
std::unique_ptr<QWidget> freshWidget(const QByteArray &className)
{
    const QHash<QByteArray, std::function<QWidget *()>> factories = {
        {"QWidget", [] { return new QWidget; }},
        {"QLabel", [] { return new QLabel; }},
        {"QTextBrowser", [] { return new QTextBrowser; }},
        {"QPushButton", [] { return new QPushButton; }},
        {"QWebView", [] { return new QWebView; }},
        {"QProgressBar", [] { return new QProgressBar; }},
        {"QRadioButton", [] { return new QRadioButton; }},
    };
    const auto factory = factories.value(className);
    return std::unique_ptr<QWidget>(factory ? factory() : nullptr);
}

QBrush solid(int r, int g, int b)
{
    return QBrush(QColor(r, g, b), Qt::SolidPattern);
}

// The entries a default palette reports once exactly these roles are set;
// Qt 5.15 derives the placeholder text from the text role on its own.
uint roleMask(std::initializer_list<QPalette::ColorRole> roles)
{
    QPalette palette;
    for (QPalette::ColorRole role : roles)
        palette.setBrush(QPalette::Active, role, Qt::red);
    // resolve() gives the bit mask of roles the palette sets. Deriving it from a real palette
    // picks up entries Qt adds on its own, which hand-written bits would miss.
    return palette.resolve();
}

// Checks the pre-sheet palette recorded by BuildWatch. Plain requires that no role is set at all
// (mask 0). The other two looks require an exact set of roles, with the same brush in the active,
// inactive and disabled groups except where disabled differs.
void checkPalette(const QPalette &palette, Look look)
{
    const QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    switch (look) {
    case Look::Plain:
        QCOMPARE(palette.resolve(), 0u);
        break;
    case Look::Gold:
        QCOMPARE(palette.resolve(), roleMask({QPalette::WindowText, QPalette::Text, QPalette::ButtonText}));
        for (QPalette::ColorGroup group : groups) {
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                QCOMPARE(palette.brush(group, role), solid(244, 207, 143));
        }
        break;
    case Look::Browser:
        QCOMPARE(palette.resolve(), roleMask({QPalette::WindowText, QPalette::Text, QPalette::BrightText,
                                              QPalette::ButtonText, QPalette::Base}));
        for (QPalette::ColorGroup group : groups) {
            // Only the disabled group uses the grey text (120,120,120); the others use
            // (202,202,202) and, for buttons, (200,200,200).
            const bool disabled = group == QPalette::Disabled;
            const QBrush text = disabled ? solid(120, 120, 120) : solid(202, 202, 202);
            QCOMPARE(palette.brush(group, QPalette::WindowText), text);
            QCOMPARE(palette.brush(group, QPalette::Text), text);
            QCOMPARE(palette.brush(group, QPalette::BrightText), solid(202, 202, 202));
            QCOMPARE(palette.brush(group, QPalette::ButtonText),
                     disabled ? solid(120, 120, 120) : solid(200, 200, 200));
            // Black but unfilled: a solid black base would hide the art.
            QCOMPARE(palette.brush(group, QPalette::Base).style(), Qt::NoBrush);
            QCOMPARE(palette.brush(group, QPalette::Base).color(), QColor(0, 0, 0));
        }
        break;
    }
}

// The order here must match the name array in texts_data, which is indexed by int(target).
enum class Target { Title, Sheet, Text, Format };

struct Step
{
    int row; // -1: the window
    Target target;
    // A null value means the property must be empty, and textsGoThroughTranslate then expects no
    // translation lookup for it.
    QString value;
};

// Sheets shared by several steps. texts() compares whole strings, so any change of spacing or
// order in the form must be made here too.
const QString kStatusSheet = QStringLiteral("QLabel{background:transparent;color:#fff0d3;font:12px Tahoma;}");
const QString kActionSheet = QStringLiteral(
    "QPushButton{background:transparent;border:1px solid transparent;border-radius:8px;color:#fff0d3;"
    "font:bold 19px \"Times New Roman\";padding:0;} "
    "QPushButton:hover,QPushButton:focus{background:rgba(255,238,177,40);border-color:#e95263;} "
    "QPushButton:pressed{background:rgba(30,12,3,55);padding-top:2px;} "
    "QPushButton:disabled{color:#a39987;background:rgba(20,15,12,35);}");
const QString kWindowButtonSheet = QStringLiteral(
    "QPushButton{background:transparent;border:1px solid transparent;border-radius:13px;color:#fff1c9;"
    "font:bold 22px \"Times New Roman\";} "
    "QPushButton:hover{background:rgba(255,230,170,55);border-color:#e95263;}");
const QString kResolutionSheet = QStringLiteral(
    "QRadioButton{color:#fff0d3;background:transparent;font:bold 13px \"Times New Roman\";spacing:8px;} "
    "QRadioButton::indicator{width:16px;height:16px;border:2px solid #e95263;border-radius:9px;"
    "background:#18202b;} "
    "QRadioButton::indicator:checked{background:qradialgradient(cx:.5,cy:.5,radius:.6,stop:0 #fff4bf,"
    "stop:.5 #e95263,stop:.7 #18202b);} "
    "QRadioButton:hover{color:white;}");
const QString kStepCaptionSheet = QStringLiteral(
    "QPushButton{color:#dfc78f;border:0;background:transparent;text-align:left;font:12px Tahoma;}");
const QString kCentralSheet =
    QStringLiteral("QWidget#centralWidget{background:transparent;border:0;} QLabel{color:#dfd7bf;}");
const QString kStartGameSheet = QStringLiteral(
    "QPushButton{background:transparent;border:1px solid transparent;border-radius:8px;color:#462605;"
    "font:bold 30px \"Times New Roman\";padding:0;} "
    "QPushButton:hover,QPushButton:focus{background:rgba(255,238,177,40);border-color:#e95263;} "
    "QPushButton:pressed{background:rgba(30,12,3,55);padding-top:2px;} "
    "QPushButton:disabled{color:#644420;background:rgba(20,15,12,35);}");
const QString kTotalBarSheet = QStringLiteral(
    "QProgressBar{background:transparent;border:0;color:transparent;} "
    "QProgressBar::chunk{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #ffe5a3,stop:.4 #e95263,"
    "stop:1 #b72b39);border-radius:3px;}");
const QString kFileBarSheet = QStringLiteral(
    "QProgressBar{border:1px solid #7e795c;background:#071b21;color:transparent;} "
    "QProgressBar::chunk{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #8c753c,stop:1 #ebd49a);}");

// The texts of retranslateUi, in its order; row numbers as in rowsOf.
const QVector<Step> &steps()
{
    // Built once. Its order is relied on: textsGoThroughTranslate pairs the n-th non-empty value
    // with the n-th lookup in the "Updater" context.
    static const QVector<Step> all = {
        {-1, Target::Title, QStringLiteral("Velmora Dravon - Kestrine")},
        {0, Target::Sheet, kCentralSheet},
        {1, Target::Sheet, kStatusSheet},
        {1, Target::Text, QString()},
        {4, Target::Sheet, kStartGameSheet},
        {4, Target::Text, QStringLiteral("Bắt Đầu")},
        {5, Target::Sheet, kStatusSheet},
        {5, Target::Text, QString()},
        {6, Target::Sheet, kActionSheet},
        {6, Target::Text, QStringLiteral("Chạy Lại")},
        {7, Target::Sheet, kWindowButtonSheet},
        {7, Target::Text, QString()},
        {8, Target::Sheet, QStringLiteral("background:transparent;")},
        {9, Target::Sheet, kWindowButtonSheet},
        {9, Target::Text, QString()},
        {10, Target::Sheet, kActionSheet},
        {10, Target::Text, QStringLiteral("Auto Train")},
        {11, Target::Sheet, kTotalBarSheet},
        {11, Target::Format, QStringLiteral("%p%")},
        {12, Target::Sheet, kFileBarSheet},
        {12, Target::Format, QStringLiteral("%p%")},
        {13, Target::Sheet, kResolutionSheet},
        {13, Target::Text, QStringLiteral("CỬA SỔ GAME LỚN")},
        {14, Target::Sheet, kResolutionSheet},
        {14, Target::Text, QStringLiteral("CỬA SỔ GAME NHỎ")},
        {15, Target::Sheet, kActionSheet},
        {15, Target::Text, QStringLiteral("Cấu Hình")},
        {16, Target::Text, QString()},
        {17, Target::Sheet, kStepCaptionSheet},
        {17, Target::Text, QStringLiteral("Hiện tại")},
        {18, Target::Sheet, kStepCaptionSheet},
        {18, Target::Text, QStringLiteral("Toàn bộ")},
        {19, Target::Text, QString()},
        {20, Target::Sheet, kActionSheet},
        {20, Target::Text, QStringLiteral("Auto PK")},
        {21, Target::Text, QString()},
        {22, Target::Text, QString()},
        {23, Target::Text, QString()},
        {24, Target::Text, QString()},
    };
    return all;
}

// Reads the property a step names: the title from the window, anything else from the widget at
// step.row in rowsOf.
QString valueOf(QMainWindow *window, const Ui_Updater &form, const Step &step)
{
    if (step.target == Target::Title)
        return window->windowTitle();
    QWidget *widget = rowsOf(form).at(step.row);
    switch (step.target) {
    case Target::Sheet:
        return widget->styleSheet();
    case Target::Format:
        // Format steps name only progress-bar rows, so the cast is always to the widget's own
        // class.
        return qobject_cast<QProgressBar *>(widget)->format();
    default:
        // QLabel is not a QAbstractButton, so labels are tried first. Every other Text step names
        // a button.
        if (auto *label = qobject_cast<QLabel *>(widget))
            return label->text();
        return qobject_cast<QAbstractButton *>(widget)->text();
    }
}

// Writes a step's property by the same dispatch valueOf uses to read it, so the two stay
// symmetric.
void setValue(QMainWindow *window, const Ui_Updater &form, const Step &step, const QString &value)
{
    if (step.target == Target::Title) {
        window->setWindowTitle(value);
        return;
    }
    QWidget *widget = rowsOf(form).at(step.row);
    if (step.target == Target::Sheet)
        widget->setStyleSheet(value);
    else if (step.target == Target::Format)
        qobject_cast<QProgressBar *>(widget)->setFormat(value);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(value);
    else
        qobject_cast<QAbstractButton *>(widget)->setText(value);
}

// The signals of a widget, beyond QObject's own (Qt's style sheets watch
// destroyed), that anything is connected to. Disconnecting is the public way
// to ask, so this is for a throw-away form.
QStringList connectedSignals(QObject *object)
{
    QStringList connected;
    const QMetaObject *meta = object->metaObject();
    // Starting after QObject's own methods leaves out destroyed and objectNameChanged.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // A null receiver with an empty method removes every connection of that signal and returns
        // true only if one existed, so each connection is gone afterwards.
        if (method.methodType() == QMetaMethod::Signal && QObject::disconnect(object, method, nullptr, QMetaMethod()))
            connected << QString::fromLatin1(method.methodSignature());
    }
    return connected;
}

// Answers every lookup with the source and a mark, and remembers it.
class RecordingTranslator : public QTranslator
{
public:
    // One call to translate, kept so the test can check context, source text and arguments.
    struct Lookup
    {
        QByteArray context;
        QByteArray source;
        // Only whether a disambiguation was passed is kept, not its text.
        bool disambiguation;
        int n;
    };
    mutable QVector<Lookup> lookups;

    // A QTranslator with nothing loaded reports itself empty; this override reports content
    // regardless.
    bool isEmpty() const override { return false; }
    // The appended mark lets the test tell a translated value from a literal. lookups is mutable
    // because translate is const.
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        lookups.append({context, source, disambiguation != nullptr, n});
        return QString::fromUtf8(source) + QStringLiteral("/*tr*/");
    }
};

} // namespace

// Lets FormRow travel through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(FormRow)

class FormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rows_data();
    void rows();
    void texts_data();
    void texts();
    void textsGoThroughTranslate();
    void windowProperties();
    void namedWindowKeepsItsName();
    void creationAndStackingOrder();
    void noSignalConnected();

private:
    // The window the watched setupUi builds on; form holds its widgets.
    DemoWindow built;
    Ui_Updater form;
    BuildWatch watch;
    // A preview that is shown and exposed, so visibility and geometry are those of a displayed
    // window.
    std::unique_ptr<PreviewWindow> shown;
    // A preview whose texts were overwritten and then set again by retranslateUi.
    std::unique_ptr<PreviewWindow> again;
};

void FormTest::initTestCase()
{
    // The filter is on only around setupUi, so watch records this build and nothing later.
    qApp->installEventFilter(&watch);
    form.setupUi(&built);
    qApp->removeEventFilter(&watch);

    shown = std::make_unique<PreviewWindow>();
    shown->show();
    // Waiting for exposure makes isVisible and geometry in rows() reflect the shown window.
    QVERIFY(QTest::qWaitForWindowExposed(&shown->window));

    // A running preview, every text scribbled over, then the texts once more.
    again = std::make_unique<PreviewWindow>();
    // Stopped first, so texts() reads the values retranslateUi left, not later timer activity.
    again->progressTimer->stop();
    // Sheets get a red rule and every other target gets "x", so any step retranslateUi fails to
    // set shows up in texts() as scribble.
    for (const Step &step : steps())
        setValue(&again->window, again->form, step,
                 step.target == Target::Sheet ? QStringLiteral("QWidget{color:red;}") : QStringLiteral("x"));
    // These are values a running preview shows. Step 5's text expects QString(), so retranslateUi
    // must clear this label; step 6 expects its step text in place of this one.
    again->form.lblUpdateMsg1->setText(QStringLiteral("Đang tải: data/world.pak"));
    again->form.btnStartStop->setText(QStringLiteral("Dừng Lại"));
    again->form.retranslateUi(&again->window);
}

void FormTest::rows_data()
{
    QTest::addColumn<FormRow>("row");
    const auto add = [](const FormRow &r) {
        // Names rows with a two-digit index, e.g. row 4 gives "04 btnStartGame".
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(r.index, 2, 10, QLatin1Char('0')).arg(r.name))) << r;
    };
    add(row(0, "centralWidget", "QWidget", QRect(0, 0, 960, 640), kShown).fixed());
    add(row(1, "lblUpdateMsg2", "QLabel", QRect(218, 496, 540, 15), kShown)
            .gold().size(8).weighted(75).align(Qt::AlignRight | Qt::AlignVCenter));
    add(row(2, "releaseNotes", "QTextBrowser", kHidden, kHiddenRow).textBrowser());
    add(row(3, "streamedMessages", "QTextBrowser", kHidden, kHiddenRow).textBrowser());
    add(row(4, "btnStartGame", "QPushButton", QRect(401, 515, 163, 51), kShown).size(12).weighted(75).hand());
    add(row(5, "lblUpdateMsg1", "QLabel", QRect(218, 451, 540, 20), kShown).gold().size(8).weighted(75));
    add(row(6, "btnStartStop", "QPushButton", QRect(717, 527, 119, 31), kShown).weighted(75).hand());
    add(row(7, "btnExit", "QPushButton", QRect(846, 130, 29, 27), kShown).weighted(75).hand());
    // The builder has no call for the URL, so the field is set directly.
    FormRow web = row(8, "webView", "QWebView", QRect(414, 212, 422, 168), kShown);
    web.url = QStringLiteral("about:blank");
    add(web);
    add(row(9, "btnHide", "QPushButton", QRect(811, 130, 29, 27), kShown).weighted(75).hand());
    add(row(10, "btnBatAuto", "QPushButton", QRect(261, 527, 115, 31), kShown).hand());
    add(row(11, "downloadProgress_Total", "QProgressBar", QRect(220, 480, 538, 8), kShown)
            .progressBar(Qt::AlignLeft | Qt::AlignTop, false));
    add(row(12, "downloadProgress_Current", "QProgressBar", kHidden, kHiddenRow)
            .fileBarFont().leftToRightSet().progressBar(Qt::AlignLeft | Qt::AlignVCenter, true));
    add(row(13, "rbtnResolution1024", "QRadioButton", QRect(466, 404, 190, 25), kShown).isChecked().hand());
    add(row(14, "rbtnResolution800", "QRadioButton", QRect(658, 404, 190, 25), kShown).hand());
    add(row(15, "btnOpenConfigDlg", "QPushButton", QRect(579, 527, 121, 31), kShown).weighted(50).hand());
    add(row(16, "toolButton_fan_1", "QLabel", kHidden, kHiddenRow).styled(QStringLiteral("")));
    add(row(17, "lblCurrentProcess", "QPushButton", kHidden, kHiddenRow));
    add(row(18, "lblTotalProcess", "QPushButton", kHidden, kHiddenRow));
    add(row(19, "label", "QLabel", kHidden, kHiddenRow)
            .styled(QStringLiteral("QLabel\n{\n\tmargin:0;\n\tborder :0;\n border-radius: 10px;\n}")));
    add(row(20, "btnOpenAutoPK", "QPushButton", QRect(129, 527, 117, 31), kShown).weighted(50).hand());
    add(row(21, "tia2", "QLabel", kHidden, kHiddenRow)
            .styled(QStringLiteral("QLabel { \nbackground: url(:/data/Res/UI_THORNVALE_NET/tia2.png);\n"
                                   "background-repeat: no-repeat;\ncolor: #f4cf8f;\n }")));
    add(row(22, "since", "QLabel", kHidden, kHiddenRow)
            .styled(QStringLiteral("image:url(:/data/Res/UI_THORNVALE_NET/banquyen.png)")));
    add(row(23, "tia1", "QLabel", kHidden, kHiddenRow)
            .styled(QStringLiteral("QLabel { \nbackground: url(:/data/Res/UI_THORNVALE_NET/tia1.png);\n"
                                   "background-repeat: no-repeat;\ncolor: #f4cf8f;\n }")));
    add(row(24, "since_2", "QLabel", kHidden, kHiddenRow)
            .styled(QStringLiteral("image:url(:/data/Res/UI_THORNVALE_NET/since.png)")));
}

void FormTest::rows()
{
    QFETCH(FormRow, row);
    QWidget *widget = rowsOf(form).at(row.index);
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), row.name);
    QCOMPARE(QByteArray(widget->metaObject()->className()), row.className);
    // centralWidget belongs to the window; every other row belongs to centralWidget.
    QCOMPARE(widget->parentWidget(), row.index == 0 ? static_cast<QWidget *>(&built) : form.centralWidget);
    // centralWidget's geometry and hidden flag are checked only on the shown preview below.
    if (row.index > 0) {
        QCOMPARE(widget->geometry(), row.geometry);
        QCOMPARE(widget->isHidden(), !row.shown);
    }
    QVERIFY(widget->isEnabled());

    // isVisible is true only for a shown widget in an exposed window, so the preview is used here.
    QWidget *onScreen = rowsOf(shown->form).at(row.index);
    QCOMPARE(onScreen->isVisible(), row.shown);
    QCOMPARE(onScreen->geometry(), row.geometry);

    const std::unique_ptr<QWidget> fresh = freshWidget(row.className);
    QVERIFY(fresh);
    // Every row must have received at least one event before its sheet applied, or there is no
    // snapshot to check.
    QVERIFY(watch.before.contains(widget));
    const BuildWatch::Before &before = watch.before.value(widget);

    checkPalette(before.palette, row.look);
    // QCOMPARE inside checkPalette only returns from the helper, so the failure is checked here to
    // stop the font checks.
    if (QTest::currentTestFailed())
        return;

    // A row's font sets only what it names; the rest comes from the window.
    const QFont &font = before.font;
    QCOMPARE(before.ownFont, row.fontMask != 0);
    // The row's bits plus the window's. For btnStartGame that is SizeResolved|WeightResolved
    // together with the window's SizeResolved.
    QCOMPARE(font.resolve(), row.fontMask | built.font().resolve());
    // Unnamed sizes inherit the window's 6 points; named ones give, e.g., 12 for btnStartGame and
    // 8 for the status labels.
    QCOMPARE(font.pointSize(), row.pointSize > 0 ? row.pointSize : 6);
    QCOMPARE(font.weight(), row.weight > 0 ? row.weight : int(QFont::Normal));
    QCOMPARE(font.family(), row.family.isNull() ? built.font().family() : row.family);
    QCOMPARE(font.style(), QFont::StyleNormal);

    if (row.fixedPolicy) {
        QSizePolicy fixed(QSizePolicy::Fixed, QSizePolicy::Fixed, QSizePolicy::DefaultType);
        // Height-for-width is copied from a fresh widget, so the comparison only requires Fixed in
        // both directions with the default control type.
        fixed.setHeightForWidth(fresh->sizePolicy().hasHeightForWidth());
        QCOMPARE(widget->sizePolicy(), fixed);
        QCOMPARE(widget->sizePolicy().horizontalStretch(), 0);
        QCOMPARE(widget->sizePolicy().verticalStretch(), 0);
    } else {
        QCOMPARE(widget->sizePolicy(), fresh->sizePolicy());
    }

    // Rows without hand() must not have set a cursor at all, not merely a different shape.
    QCOMPARE(widget->testAttribute(Qt::WA_SetCursor), row.handCursor);
    if (row.handCursor)
        QCOMPARE(widget->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(int(widget->focusPolicy()), row.focusPolicy >= 0 ? row.focusPolicy : int(fresh->focusPolicy()));

    // Only classes with an alignment property are checked; a zero row alignment means the class
    // default.
    if (widget->metaObject()->indexOfProperty("alignment") >= 0)
        QCOMPARE(widget->property("alignment").toInt(),
                 row.alignment ? row.alignment : fresh->property("alignment").toInt());
    // A null sheet is checked by texts() instead, since retranslateUi sets it.
    if (!row.sheet.isNull())
        QCOMPARE(widget->styleSheet(), row.sheet);

    if (row.browser) {
        auto *browser = qobject_cast<QTextBrowser *>(widget);
        QCOMPARE(browser->frameShape(), QFrame::NoFrame);
        QCOMPARE(browser->lineWidth(), 0);
        QCOMPARE(browser->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(browser->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(browser->toPlainText().isEmpty());
    }
    if (row.progress) {
        auto *bar = qobject_cast<QProgressBar *>(widget);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->isTextVisible(), row.textVisible);
        QCOMPARE(bar->orientation(), Qt::Horizontal);
        QCOMPARE(bar->invertedAppearance(), false);
        QCOMPARE(bar->textDirection(), QProgressBar::TopToBottom);
        // Only the file bar sets layout direction explicitly, yet both bars must read left to
        // right.
        QCOMPARE(bar->testAttribute(Qt::WA_SetLayoutDirection), row.leftToRight);
        QCOMPARE(bar->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(bar->autoFillBackground(), false);
    }
    if (auto *radio = qobject_cast<QRadioButton *>(widget))
        QCOMPARE(radio->isChecked(), row.checked);
    if (!row.url.isNull())
        QCOMPARE(qobject_cast<QWebView *>(widget)->url(), QUrl(row.url));
}

void FormTest::texts_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("secondCall");
    // Each step appears twice, once for the built form and once, prefixed "again ", for the
    // retranslated preview; step index 1 gives "02 centralWidget sheet".
    for (bool secondCall : {false, true}) {
        for (int i = 0; i < steps().size(); ++i) {
            const Step &step = steps().at(i);
            // Runs after initTestCase, so form is already built and row names can be read from it.
            const QString name = step.row < 0 ? QStringLiteral("window") : rowsOf(form).at(step.row)->objectName();
            const char *what[] = {"title", "sheet", "text", "format"};
            QTest::newRow(qPrintable(QStringLiteral("%1%2 %3 %4")
                                         .arg(secondCall ? QStringLiteral("again ") : QString())
                                         .arg(i + 1, 2, 10, QLatin1Char('0'))
                                         .arg(name, QLatin1String(what[int(step.target)]))))
                << i << secondCall;
        }
    }
}

void FormTest::texts()
{
    QFETCH(int, step);
    QFETCH(bool, secondCall);
    const Step &expected = steps().at(step);
    // Expected text must be composed (NFC) in the source, so a match never depends on how a
    // literal's accents are encoded.
    QCOMPARE(expected.value, expected.value.normalized(QString::NormalizationForm_C));

    const QString actual = secondCall ? valueOf(&again->window, again->form, expected)
                                      : valueOf(&built, form, expected);
    QCOMPARE(actual, expected.value);
    QCOMPARE(actual.isEmpty(), expected.value.isEmpty());
}

// Records every lookup made while setupUi runs, then matches them, in order, against the non-empty
// step values.
void FormTest::textsGoThroughTranslate()
{
    RecordingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    DemoWindow window;
    Ui_Updater marked;
    marked.setupUi(&window);
    QCoreApplication::removeTranslator(&translator);

    QVector<RecordingTranslator::Lookup> ours;
    for (const auto &lookup : qAsConst(translator.lookups)) {
        // Lookups in other contexts are ignored; only the form's own context is matched.
        if (lookup.context == "Updater")
            ours << lookup;
    }
    int next = 0;
    for (const Step &step : steps()) {
        const QString value = valueOf(&window, marked, step);
        // Empty steps must stay empty and consume no lookup.
        if (step.value.isEmpty()) {
            QVERIFY2(value.isEmpty(), qPrintable(value));
            continue;
        }
        QVERIFY2(next < ours.size(), qPrintable(step.value));
        QCOMPARE(QString::fromUtf8(ours.at(next).source), step.value);
        QCOMPARE(ours.at(next).disambiguation, false);
        // -1 is the plain, non-plural form.
        QCOMPARE(ours.at(next).n, -1);
        QCOMPARE(value, step.value + QStringLiteral("/*tr*/"));
        ++next;
    }
    // Rejects extra lookups beyond the non-empty steps.
    QCOMPARE(ours.size(), next);
}

void FormTest::windowProperties()
{
    QCOMPARE(built.objectName(), QStringLiteral("Updater"));
    QCOMPARE(built.windowModality(), Qt::ApplicationModal);
    QCOMPARE(built.size(), QSize(960, 640));
    // Only the point size is set on the window font, so every other attribute comes from the
    // default font.
    QCOMPARE(built.font().resolve(), uint(QFont::SizeResolved));
    QCOMPARE(built.font().pointSize(), 6);
    QVERIFY(built.hasMouseTracking());
    QCOMPARE(built.contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(built.styleSheet(), QStringLiteral(""));
    QVERIFY(built.isAnimated());
    QCOMPARE(built.centralWidget(), form.centralWidget);

    const QIcon icon = built.windowIcon();
    // Exactly one size, 256 by 256, must be available.
    QCOMPARE(icon.availableSizes(QIcon::Normal, QIcon::Off), QList<QSize>{QSize(256, 256)});
    // Both sides are converted to ARGB32, so only the pixels are compared, not the stored format.
    const QImage art = QImage(QStringLiteral(":/theme/icon.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.pixmap(QSize(256, 256)).toImage().convertToFormat(QImage::Format_ARGB32), art);
}

// setupUi must keep an object name the window already has, while every widget still gets its own
// name.
void FormTest::namedWindowKeepsItsName()
{
    DemoWindow window;
    window.setObjectName(QStringLiteral("reviewWindow"));
    Ui_Updater named;
    named.setupUi(&window);
    QCOMPARE(window.objectName(), QStringLiteral("reviewWindow"));
    QCOMPARE(window.centralWidget(), named.centralWidget);
    const QVector<QWidget *> widgets = rowsOf(named);
    const QVector<QWidget *> reference = rowsOf(form);
    for (int i = 0; i < widgets.size(); ++i) {
        QVERIFY(widgets.at(i));
        QCOMPARE(widgets.at(i)->objectName(), reference.at(i)->objectName());
    }
    // A text is checked too, showing the named window still had its texts set.
    QCOMPARE(named.btnStartGame->text(), QStringLiteral("Bắt Đầu"));
}

void FormTest::creationAndStackingOrder()
{
    const QVector<QWidget *> widgets = rowsOf(form);
    // The rows under centralWidget, i.e. everything in rowsOf except entry 0.
    const QList<QObject *> placed(widgets.cbegin() + 1, widgets.cend());

    QList<QObject *> created;
    QList<QObject *> onWindow;
    for (const auto &pair : qAsConst(watch.created)) {
        if (pair.first == form.centralWidget)
            created << pair.second;
        else if (pair.first == &built)
            onWindow << pair.second;
    }
    // ChildAdded order on centralWidget must equal rowsOf order.
    QCOMPARE(created, placed);
    // The window may have other children as well, so only membership is checked for centralWidget.
    QVERIFY(onWindow.contains(form.centralWidget));

    // Bottom to top.
    QCOMPARE(form.centralWidget->children(), placed);

    // The background joins later, below the form.
    QList<QObject *> assembled = shown->form.centralWidget->children();
    QVERIFY(!assembled.isEmpty());
    // The preview adds one extra child first, so it sits at the bottom of the stacking order
    // beneath every row.
    QCOMPARE(assembled.takeFirst()->objectName(), QStringLiteral("velmoraAnimatedFrame"));
    const QVector<QWidget *> shownWidgets = rowsOf(shown->form);
    QCOMPARE(assembled, QList<QObject *>(shownWidgets.cbegin() + 1, shownWidgets.cend()));
}

void FormTest::noSignalConnected()
{
    QPushButton control;
    // The control proves connectedSignals finds a real connection before it is trusted to report
    // none.
    QObject::connect(&control, &QAbstractButton::clicked, [] {});
    QCOMPARE(connectedSignals(&control), QStringList{QStringLiteral("clicked(bool)")});

    DemoWindow window;
    Ui_Updater fresh;
    fresh.setupUi(&window);
    for (QWidget *widget : rowsOf(fresh)) {
        const QStringList connected = connectedSignals(widget);
        QVERIFY2(connected.isEmpty(), qPrintable(widget->objectName() + QLatin1String(": ") + connected.join(QLatin1Char(' '))));
    }
    // The window itself must also end up with no connected signal.
    QVERIFY(connectedSignals(&window).isEmpty());
}

PREVIEW_TEST_MAIN(FormTest)
#include "tst_form.moc"
