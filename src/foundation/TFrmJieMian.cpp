/*
 * Builds a navigation page from fixed tables: area buttons on the left, a picture with clickable
 * icons in the middle, report links on the right. areas() ties a button to an index in pages() and
 * one in linkPages(), so the order of those two tables matters. The constructor creates both
 * stacked widgets and fills them through buildPages and buildLinks; afterwards SelectArea switches
 * them, called by a click or by FormShow. Icons and links that carry a command code end in
 * runCommand, which passes it to the main window.
 */
#include "foundation/TFrmJieMian.h"

#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/TFrmMain.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The coordinates in pages() are laid out for this size. The lowest icons, at y 360, have captions
// from 422 to 456, just inside the height of 460.
constexpr int kPictureWidth = 600;
constexpr int kPictureHeight = 460;

// Does nothing while there is no main window. The code is a plain ASCII name such as "N52", so
// Latin-1 is enough to convert it.
void runCommand(const char* item)
{
    if (FrmMain)
        FrmMain->RunCommand(QString::fromLatin1(item));
}

// ---------------------------------------------------------------- artwork drawn here

enum class Icon { Contract, InBill, OutBill, Stock, Fee, Money, Voucher, Chart, People, Gear, Shelf, Disk, Key, Bank };

// Draws on a 48 x 48 transparent pixmap, so the icon sits on whatever colour lies behind it.
// Coordinates in the cases are pixels of that square. The outline is a darker shade of the tint,
// which lets one drawing serve differently coloured areas.
QPixmap drawIcon(Icon kind, const QColor& tint)
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = tint.darker(170);
    p.setPen(QPen(ink, 2));
    // A sheet with three text lines, at y 12, 18 and 24. It sets the outline pen again at the end
    // because the shapes drawn after it rely on that pen.
    auto paper = [&] {
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(10, 4, 28, 38), 3, 3);
        p.setPen(QPen(tint, 2));
        for (int y = 12; y <= 24; y += 6)
            p.drawLine(15, y, 33, y);
        p.setPen(QPen(ink, 2));
    };
    auto arrow = [&](bool down) {
        p.setBrush(tint);
        const qreal y0 = down ? 28 : 44, y1 = down ? 44 : 28;
        p.drawLine(QPointF(38, y0), QPointF(38, y1));
        // The head's base lies 6 pixels behind its tip. Downwards the tip is at y 44 and the base
        // at 38; upwards the tip is at 28 and the base at 34.
        const qreal d = down ? -6 : 6;
        p.drawPolygon(QPolygonF({QPointF(32, y1 + d), QPointF(44, y1 + d), QPointF(38, y1)}));
    };
    switch (kind) {
    case Icon::Contract:
        paper();
        // The red disc is drawn after the sheet so that it covers the sheet's lower right corner,
        // and without a pen so that it has no outline.
        p.setBrush(QColor(220, 60, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(24, 28, 12, 12));
        break;
    case Icon::InBill: paper(); arrow(true); break;
    case Icon::OutBill: paper(); arrow(false); break;
    case Icon::Stock:
        p.setBrush(tint.lighter(130));
        p.drawRect(QRectF(6, 24, 17, 17));
        p.drawRect(QRectF(25, 24, 17, 17));
        p.drawRect(QRectF(15, 6, 17, 17));
        break;
    case Icon::Fee:
        p.setBrush(QColor(200, 230, 250));
        p.drawEllipse(QRectF(4, 4, 40, 40));
        // Three full lines turned by 0, 60 and 120 degrees make six arms. Saving and restoring the
        // painter keeps the shift and the turn of one pass from adding to the next.
        for (int i = 0; i < 3; ++i) {  // a snow crystal
            p.save();
            p.translate(24, 24);
            p.rotate(i * 60);
            p.drawLine(QPointF(0, -15), QPointF(0, 15));
            p.restore();
        }
        break;
    case Icon::Money:
        p.setBrush(QColor(250, 210, 80));
        p.drawEllipse(QRectF(6, 6, 36, 36));
        p.drawText(QRectF(6, 6, 36, 36), Qt::AlignCenter, QStringLiteral("¥"));
        break;
    case Icon::Voucher:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 10, 40, 28));
        p.drawLine(24, 10, 24, 38);
        p.setPen(QPen(tint, 2));
        for (int y = 17; y <= 31; y += 7) {
            p.drawLine(8, y, 20, y);
            p.drawLine(28, y, 40, y);
        }
        break;
    case Icon::Chart:
        p.setBrush(tint);
        p.drawRect(QRectF(8, 26, 8, 16));
        p.drawRect(QRectF(20, 14, 8, 28));
        p.drawRect(QRectF(32, 20, 8, 22));
        break;
    case Icon::People:
        p.setBrush(tint.lighter(140));
        p.drawEllipse(QRectF(16, 4, 16, 16));
        p.drawRoundedRect(QRectF(8, 24, 32, 20), 8, 8);
        break;
    case Icon::Gear: {
        p.setBrush(tint.lighter(140));
        QPainterPath path;
        // Eight teeth, 45 degrees apart, reach from 12 to 20 pixels from the centre. The disc of
        // radius 15 drawn afterwards hides their inner ends, so 5 pixels of each stand out; the
        // white hole has to come last.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(24, 24);
            p.rotate(i * 45);
            p.drawRect(QRectF(-4, -20, 8, 8));
            p.restore();
        }
        p.drawEllipse(QRectF(9, 9, 30, 30));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(19, 19, 10, 10));
        break;
    }
    case Icon::Shelf:
        p.drawLine(8, 4, 8, 44);
        p.drawLine(40, 4, 40, 44);
        // Boards at y 14, 29 and 44. The two boxes end at y 13 and 28, one pixel above the board
        // they stand on, so moving a board means moving its box.
        for (int y = 14; y <= 44; y += 15)
            p.drawLine(8, y, 40, y);
        p.setBrush(tint.lighter(130));
        p.drawRect(QRectF(12, 5, 10, 8));
        p.drawRect(QRectF(24, 20, 12, 8));
        break;
    case Icon::Disk:
        p.setBrush(tint.lighter(140));
        // The order makes the cylinder: the two ellipses are painted over the straight top and
        // bottom edges of the rectangle.
        p.drawRect(QRectF(8, 12, 32, 26));
        p.drawEllipse(QRectF(8, 6, 32, 12));
        p.drawEllipse(QRectF(8, 32, 32, 12));
        break;
    case Icon::Key:
        p.setBrush(QColor(250, 210, 80));
        p.drawEllipse(QRectF(4, 14, 18, 18));
        p.drawLine(22, 23, 44, 23);
        p.drawLine(38, 23, 38, 31);
        p.drawLine(44, 23, 44, 31);
        break;
    case Icon::Bank:
        p.setBrush(tint.lighter(150));
        p.drawPolygon(QPolygonF({QPointF(4, 16), QPointF(24, 4), QPointF(44, 16)}));
        // Four columns, with left edges at x 9, 18, 27 and 36.
        for (int x = 9; x <= 37; x += 9)
            p.drawRect(QRectF(x, 18, 4, 20));
        p.drawRect(QRectF(4, 40, 40, 4));
        break;
    }
    return pm;
}

// The picture of an area: a light field with the area's name and the arrows of its workflow.
class AreaPicture : public QWidget
{
public:
    // The fixed size keeps the picture from stretching with its panel. The icon buttons are placed
    // on it by absolute coordinates, so the form only moves the picture as a whole.
    AreaPicture(const QString& title, const QColor& tint, QWidget* parent)
        : QWidget(parent), m_title(title), m_tint(tint)
    {
        setFixedSize(kPictureWidth, kPictureHeight);
    }
    // Points are in the picture's own coordinates. No repaint is requested, so arrows belong in
    // the building phase, before the picture is shown, as buildPages does it.
    void addArrow(QPoint from, QPoint to) { m_arrows.append({from, to}); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, m_tint.lighter(185));
        g.setColorAt(1, Qt::white);
        p.setPen(QPen(m_tint.lighter(130), 1));
        // The rectangle is drawn slightly inside the widget so that the border line is not cut off
        // at the edges.
        p.setBrush(g);
        p.drawRoundedRect(rect().adjusted(1, 1, -2, -2), 12, 12);
        QFont f = font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.setPen(m_tint.darker(160));
        p.drawText(QRect(0, 8, width(), 30), Qt::AlignCenter, m_title);
        p.setPen(QPen(m_tint.darker(120), 3));
        p.setBrush(m_tint.darker(120));
        for (const auto& a : m_arrows) {
            const QLineF line(a.first, a.second);
            p.drawLine(line);
            // The head is built from the tip backwards: two lines of 12 pixels start at the tip,
            // 25 degrees to either side of the way back. For an arrow ending at (255, 140) and
            // pointing right, the other two corners lie at about x 244, 5 pixels above and below
            // the line.
            const QLineF back = QLineF(a.second, a.first);
            QLineF l1 = back, l2 = back;
            l1.setLength(12);
            l2.setLength(12);
            l1.setAngle(back.angle() + 25);
            l2.setAngle(back.angle() - 25);
            p.drawPolygon(QPolygonF({a.second, l1.p2(), l2.p2()}));
        }
    }

private:
    QString m_title;
    QColor m_tint;
    QList<QPair<QPoint, QPoint>> m_arrows;
};

// A text link of the report panel.
class LinkLabel : public QLabel
{
public:
    // The action is kept by value and runs at a later click, so whatever it captures must live as
    // long as the label. The callers here capture nothing, or a pointer to a string literal.
    LinkLabel(const QString& text, std::function<void()> action, QWidget* parent)
        : QLabel(text, parent), m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("QLabel { color: #1b4f9c; padding: 3px; } QLabel:hover { color: #d04000; "
                                     "text-decoration: underline; }"));
    }

protected:
    // Acts on release and only if the pointer is still over the label, so a press can be called
    // off by dragging away. Other mouse buttons are ignored.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            runGuarded(m_action);
    }

private:
    std::function<void()> m_action;
};

// One icon button with its caption. The strings are raw pointers that click handlers keep, so they
// must be literals or otherwise live as long as the program. The tables name the fields in their
// initializers, which must then follow the order of declaration.
struct HotArea
{
    const char* button;
    const char* caption;
    const char* item;       // main-window command; nullptr: nothing
    Icon icon;
    int x, y;               // top left of the icon in the picture
};

// One page of the middle stack. The numbers in flow are positions in areas and are used without a
// range check: inserting or moving a hot area means renumbering the pairs, and an index past the
// end would read outside the vector.
struct Page
{
    const char* name;       // page of PageControl1
    const char* inner;      // the inner picture panel
    const char* title;
    QColor tint;
    std::vector<HotArea> areas;
    std::vector<std::pair<int, int>> flow;  // arrows between hot areas, by index
};

// The two notices belong to buttons that have no command: buildPages recognises SpeedButton48 and
// SpeedButton49 by name and shows the matching text.
const QString kNotice1 = QStringLiteral(
    "1、应收帐款初始化在客户档案资料的\"应收帐款期初\"项目输入；2、应付帐款初始化在供应商档案资料的\"应付帐款期初\"项目输入；");
const QString kNotice2 = QStringLiteral("现金银行帐初始化在现金银行资料的\"帐号期初余额\"项目输入；");

// Pages in the order of their index.
const std::vector<Page>& pages()
{
    // Built at the first call and kept until the program ends, so references to the entries stay
    // valid. A page's position is its index in PageControl1, which Area::page and the constructor
    // use as a number: index 0 is "xsxt", index 7 "BCYW". Inserting a page anywhere but at the end
    // shifts those numbers. In the first page, flow {0, 3} joins the icon at (60, 110) with the
    // one at (60, 300) below it.
    static const std::vector<Page> p = {
        {.name = "xsxt", .inner = "PanelXSXT", .title = "采购与销售业务流程", .tint = QColor(70, 140, 90),
         .areas = {
             {.button = "SpeedButton50", .caption = "采购入库单", .item = "N52", .icon = Icon::InBill, .x = 60, .y = 110},
             {.button = "SpeedButton11", .caption = "当前库存表", .item = "N162", .icon = Icon::Stock, .x = 270, .y = 110},
             {.button = "SpeedButton16", .caption = "销售出库单", .item = "N65", .icon = Icon::OutBill, .x = 480, .y = 110},
             {.button = "SpeedButton13", .caption = "采购付款单", .item = "N53", .icon = Icon::Money, .x = 60, .y = 300},
             {.button = "SpeedButton2", .caption = "销售收款单", .item = "N66", .icon = Icon::Money, .x = 480, .y = 300},
         },
         .flow = {{0, 1}, {1, 2}, {0, 3}, {2, 4}}},
        {.name = "ckxt", .inner = "PanelCKXT", .title = "冷库零仓业务流程", .tint = QColor(40, 110, 190),
         .areas = {
             {.button = "SpeedButton52", .caption = "租仓合约(零仓)", .item = "N43", .icon = Icon::Contract, .x = 60, .y = 90},
             {.button = "SpeedButton56", .caption = "入库单(零仓)", .item = "N170", .icon = Icon::InBill, .x = 270, .y = 90},
             {.button = "SpeedButton14", .caption = "当前库存表", .item = "N162", .icon = Icon::Shelf, .x = 480, .y = 90},
             {.button = "SpeedButton55", .caption = "出库单(零仓)", .item = "N55", .icon = Icon::OutBill, .x = 480, .y = 300},
             {.button = "SpeedButton54", .caption = "执行冷藏计费", .item = "N22", .icon = Icon::Fee, .x = 270, .y = 300},
             {.button = "SpeedButton20", .caption = "收款单", .item = "N81", .icon = Icon::Money, .x = 60, .y = 300},
         },
         .flow = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {.name = "djcx", .inner = "PanelDJCX", .title = "现金银行业务", .tint = QColor(190, 130, 30),
         .areas = {
             {.button = "SpeedButton6", .caption = "其它收入单", .item = "N146", .icon = Icon::InBill, .x = 60, .y = 90},
             {.button = "SpeedButton9", .caption = "费用开支单", .item = "N147", .icon = Icon::OutBill, .x = 200, .y = 90},
             {.button = "SpeedButton3", .caption = "银行存取款单", .item = "N145", .icon = Icon::Bank, .x = 340, .y = 90},
             {.button = "SpeedButton59", .caption = "运费付款单", .item = nullptr, .icon = Icon::Money, .x = 480, .y = 90},
             {.button = "SpeedButton28", .caption = "收入类别", .item = "N142", .icon = Icon::Chart, .x = 60, .y = 300},
             {.button = "SpeedButton29", .caption = "支出类别", .item = "N143", .icon = Icon::Chart, .x = 200, .y = 300},
             {.button = "SpeedButton30", .caption = "现金银行", .item = "N140", .icon = Icon::Bank, .x = 340, .y = 300},
             {.button = "SpeedButton12", .caption = "收付款方式", .item = "N141", .icon = Icon::Key, .x = 480, .y = 300},
         },
         .flow = {{4, 0}, {5, 1}, {6, 2}}},
        {.name = "xtgl", .inner = "PanelXTGL", .title = "系统管理", .tint = QColor(110, 110, 130),
         .areas = {
             {.button = "SpeedButton34", .caption = "操作员资料", .item = "N7", .icon = Icon::People, .x = 40, .y = 70},
             {.button = "SpeedButton35", .caption = "操作员权限", .item = "N97", .icon = Icon::Key, .x = 180, .y = 70},
             {.button = "SpeedButton36", .caption = "操作员密码", .item = "N8", .icon = Icon::Key, .x = 320, .y = 70},
             {.button = "SpeedButton48", .caption = "应收与应付初始化", .item = nullptr, .icon = Icon::Money, .x = 40, .y = 200},
             {.button = "SpeedButton49", .caption = "现金银行帐初始化", .item = nullptr, .icon = Icon::Bank, .x = 180, .y = 200},
             {.button = "SpeedButton38", .caption = "帐套选项", .item = "N94", .icon = Icon::Gear, .x = 320, .y = 200},
             {.button = "SpeedButton39", .caption = "启用帐套", .item = "N93", .icon = Icon::Gear, .x = 460, .y = 200},
             {.button = "SpeedButton40", .caption = "系统数据重建", .item = "N19", .icon = Icon::Disk, .x = 40, .y = 330},
             {.button = "SpeedButton41", .caption = "基础资料导入", .item = "N12", .icon = Icon::InBill, .x = 180, .y = 330},
             {.button = "SpeedButton42", .caption = "数据备份", .item = "N37", .icon = Icon::Disk, .x = 320, .y = 330},
             {.button = "SpeedButton43", .caption = "数据恢复", .item = "N70", .icon = Icon::Disk, .x = 460, .y = 330},
         },
         .flow = {{3, 6}, {4, 6}}},
        {.name = "CZLC", .inner = "PanelCZLC", .title = "操作说明", .tint = QColor(120, 90, 160), .areas = {}, .flow = {}},
        {.name = "NewJCZL", .inner = "PanelJCZL", .title = "基础资料", .tint = QColor(60, 130, 140),
         .areas = {
             {.button = "SpeedButton22", .caption = "杂费资料与定价", .item = "N30", .icon = Icon::Fee, .x = 30, .y = 60},
             {.button = "SpeedButton23", .caption = "供应商资料", .item = "N50", .icon = Icon::People, .x = 175, .y = 60},
             {.button = "SpeedButton24", .caption = "客户资料", .item = "N32", .icon = Icon::People, .x = 320, .y = 60},
             {.button = "SpeedButton53", .caption = "货品类别与定价", .item = "N220", .icon = Icon::Chart, .x = 465, .y = 60},
             {.button = "SpeedButton26", .caption = "货品资料", .item = "N23", .icon = Icon::Stock, .x = 30, .y = 160},
             {.button = "SpeedButton27", .caption = "计量单位", .item = "N24", .icon = Icon::Gear, .x = 175, .y = 160},
             {.button = "SpeedButton10", .caption = "仓库资料", .item = "N10", .icon = Icon::Bank, .x = 320, .y = 160},
             {.button = "SpeedButton25", .caption = "货架资料", .item = "N85", .icon = Icon::Shelf, .x = 465, .y = 160},
             {.button = "SpeedButton68", .caption = "仓库与货架的对应关系", .item = "N78", .icon = Icon::Shelf, .x = 30, .y = 260},
             {.button = "SpeedButton31", .caption = "部门资料", .item = "N35", .icon = Icon::People, .x = 175, .y = 260},
             {.button = "SpeedButton33", .caption = "员工类型", .item = "N39", .icon = Icon::People, .x = 320, .y = 260},
             {.button = "SpeedButton32", .caption = "员工资料", .item = "N34", .icon = Icon::People, .x = 465, .y = 260},
             {.button = "SpeedButton1", .caption = "收入类别", .item = "N142", .icon = Icon::Chart, .x = 30, .y = 360},
             {.button = "SpeedButton18", .caption = "支出类别", .item = "N143", .icon = Icon::Chart, .x = 175, .y = 360},
             {.button = "SpeedButton44", .caption = "现金银行", .item = "N140", .icon = Icon::Bank, .x = 320, .y = 360},
             {.button = "SpeedButton45", .caption = "收付款方式", .item = "N141", .icon = Icon::Key, .x = 465, .y = 360},
         },
         .flow = {}},
        {.name = "QMCL", .inner = "PanelQMCL", .title = "财务管理流程", .tint = QColor(160, 60, 70),
         .areas = {
             {.button = "SpeedButton58", .caption = "凭证录入", .item = "N175", .icon = Icon::Voucher, .x = 30, .y = 80},
             {.button = "SpeedButton46", .caption = "凭证审核", .item = "N177", .icon = Icon::Voucher, .x = 175, .y = 80},
             {.button = "SpeedButton57", .caption = "凭证登帐", .item = "N178", .icon = Icon::Voucher, .x = 320, .y = 80},
             {.button = "SpeedButton19", .caption = "结转损益", .item = "N181", .icon = Icon::Chart, .x = 465, .y = 80},
             {.button = "SpeedButton47", .caption = "期末结帐", .item = "N182", .icon = Icon::Gear, .x = 465, .y = 210},
             {.button = "SpeedButton17", .caption = "凭证查找", .item = "N176", .icon = Icon::Voucher, .x = 30, .y = 210},
             {.button = "SpeedButton51", .caption = "会计科目", .item = "N126", .icon = Icon::Chart, .x = 30, .y = 340},
             {.button = "SpeedButton60", .caption = "凭证摘要", .item = "N131", .icon = Icon::Contract, .x = 175, .y = 340},
             {.button = "SpeedButton61", .caption = "客户资料", .item = "N32", .icon = Icon::People, .x = 320, .y = 340},
             {.button = "SpeedButton62", .caption = "供应商资料", .item = "N31", .icon = Icon::People, .x = 465, .y = 340},
         },
         .flow = {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {.name = "BCYW", .inner = "PanelBCYW", .title = "包仓业务流程", .tint = QColor(30, 130, 170),
         .areas = {
             {.button = "SpeedButton4", .caption = "包仓合约", .item = "N16", .icon = Icon::Contract, .x = 60, .y = 90},
             {.button = "SpeedButton7", .caption = "包仓入库单", .item = "N36", .icon = Icon::InBill, .x = 270, .y = 90},
             {.button = "SpeedButton8", .caption = "当前库存表", .item = "N162", .icon = Icon::Shelf, .x = 480, .y = 90},
             {.button = "SpeedButton15", .caption = "包仓出库单", .item = "N40", .icon = Icon::OutBill, .x = 480, .y = 300},
             {.button = "SpeedButton21", .caption = "收款单", .item = "N81", .icon = Icon::Money, .x = 270, .y = 300},
         },
         .flow = {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    };
    return p;
}

// One line of the report panel. As with HotArea, the click handler keeps the item pointer, so it
// must point to a literal.
struct Link
{
    const char* caption;
    const char* item;
};
struct LinkPage
{
    const char* name;
    std::vector<Link> links;
};

// Report pages in the order of their index; TabSheet1 is selected by no area.
const std::vector<LinkPage>& linkPages()
{
    // The position here is the index in PageControl2 that Area::linkPage refers to. The same
    // report may stand on several pages: "N162", for instance, is on TabSheet2 and TabSheet3. The
    // order of the links also decides the object names that buildLinks gives out.
    static const std::vector<LinkPage> p = {
        {.name = "TabSheet1",
         .links = {
             {.caption = "供应商供货汇总表", .item = "N116"},
             {.caption = "供应商供货明细表", .item = "N117"},
             {.caption = "商品采购汇总表", .item = "N102"},
             {.caption = "商品采购明细表", .item = "N104"},
             {.caption = "当前库存余额表", .item = "N4"},
             {.caption = "库存汇总表", .item = "N83"},
             {.caption = "库存明细表", .item = "N84"},
             {.caption = "应付帐款汇总表", .item = "N57"},
             {.caption = "应付帐款明细表", .item = "N58"},
             {.caption = "采购发票统计表", .item = "N111"},
         }},
        {.name = "TabSheet2",
         .links = {
             {.caption = "采购明细表", .item = "N71"},
             {.caption = "采购汇总表", .item = "N73"},
             {.caption = "销售未收款单报表", .item = "N67"},
             {.caption = "采购未付款单据报表", .item = "N62"},
             {.caption = "应付帐款明细表", .item = "N58"},
             {.caption = "应付帐款汇总表", .item = "N57"},
             {.caption = "销售明细表", .item = "N69"},
             {.caption = "销售汇总表", .item = "N74"},
             {.caption = "当前库存表(按货架号)", .item = "N162"},
             {.caption = "当前空闲货架", .item = "N47"},
             {.caption = "出入库明细表", .item = "N129"},
             {.caption = "应收帐款汇总表", .item = "N45"},
             {.caption = "应收帐款明细表", .item = "N44"},
         }},
        {.name = "TabSheet3",
         .links = {
             {.caption = "应收账款汇总表", .item = "N45"},
             {.caption = "应收账款明细表", .item = "N44"},
             {.caption = "当前空闲货架", .item = "N47"},
             {.caption = "当前库存表(按货架号)", .item = "N162"},
             {.caption = "出入库明细表", .item = "N129"},
         }},
        {.name = "TabSheet4",
         .links = {
             {.caption = "现金银行汇总表", .item = "N150"},
             {.caption = "现金银行明细表", .item = "N149"},
             {.caption = "其他收入汇总表", .item = "N152"},
             {.caption = "其他收入明细表", .item = "N153"},
             {.caption = "费用开支汇总表", .item = "N155"},
             {.caption = "费用开支明细表", .item = "N156"},
         }},
        {.name = "TabSheet5",
         .links = {
             {.caption = "科目汇总表", .item = "N188"},
             {.caption = "科目余额汇总表", .item = "N190"},
             {.caption = "试算平衡表", .item = "N191"},
             {.caption = "日记账", .item = "N184"},
             {.caption = "明细分类账", .item = "N185"},
             {.caption = "多栏账", .item = "N45"},
             {.caption = "总分类账", .item = "N187"},
             {.caption = "利润表模版", .item = "N193"},
             {.caption = "利润表", .item = "N194"},
             {.caption = "资产负债表模版", .item = "N196"},
             {.caption = "资产负债表", .item = "N197"},
             {.caption = "现金流量金额分配", .item = "N202"},
             {.caption = "现金流量表模版", .item = "N204"},
             {.caption = "现金流量表", .item = "N205"},
         }},
        {.name = "TabSheet6", .links = {}},
        {.name = "TabSheet7", .links = {}},
    };
    return p;
}

// Joins a button of the left column to its page and its report panel. The button's name is also
// the key by which SelectArea finds the row, so names must be unique.
struct Area
{
    const char* button;
    const char* caption;
    Icon icon;
    int page;       // -1: no page of its own
    int linkPage;   // -1: no report panel
};

// The rows stand in the order of the buttons from top to bottom, which is not the order of the
// pages: the second button, "BCYWBTN", opens page 7. Two areas can share a report panel, as the
// first two do with index 2. Rows are filled by position, without field names, so the order of the
// fields in Area counts.
const std::vector<Area>& areas()
{
    static const std::vector<Area> a = {
        {"CKBtn", "零仓业务", Icon::Fee, 1, 2},
        {"BCYWBTN", "包仓业务", Icon::Stock, 7, 2},
        {"ZYYWbtn", "采购销售", Icon::InBill, 0, 1},
        {"DJCXBtn", "现金银行", Icon::Bank, 2, 3},
        {"qmclBtn", "财务管理", Icon::Voucher, 6, 4},
        {"JCZLBtn", "基础资料", Icon::People, 5, -1},
        {"XTGLBtn", "系统管理", Icon::Gear, 3, -1},
        {"CZLCBtn", "操作说明", Icon::Contract, 4, -1},
        // Picture buttons without an area.
        {"fcButtonGroup1fcImageBtn1", "", Icon::Shelf, -1, -1},
        {"fcButtonGroup1fcImageBtn2", "", Icon::Stock, -1, -1},
        {"fcButtonGroup1fcImageBtn5", "", Icon::Chart, -1, -1},
        {"kkkkBtn", "", Icon::Disk, -1, -1},
        {"BBZXBtn", "", Icon::Chart, -1, -1},
    };
    return a;
}
} // namespace

// The order of the steps matters: each stacked widget must exist before the build method that
// fills it, and the starting indexes can only be set once the pages are in. SelectArea uses
// m_pages, m_right and m_links without a check, and relies on all three being set here.
TFrmJieMian::TFrmJieMian(const WindowArgs& args, QWidget* parent) : TFormRoot(args.services, parent)
{
    setObjectName(QStringLiteral("FrmJieMian"));
    setWindowTitle(QStringLiteral("系统功能导航"));
    // A child widget does not paint its background by itself, so the white palette colour would
    // not show without this.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header with the system's name.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("Panel2"));
    header->setFixedHeight(56);
    // The "#Panel2" selector ties the gradient to the object name and keeps it off the labels
    // inside. Renaming the widget without changing the sheet loses the background; Panel1 and
    // PanelRight below work the same way.
    header->setStyleSheet(QStringLiteral("#Panel2 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                         "stop:0 #0c3c70, stop:1 #78bae2); }"));
    auto* hl = new QHBoxLayout(header);
    auto* logo = new QLabel(header);
    logo->setObjectName(QStringLiteral("Image4"));
    logo->setPixmap(drawIcon(Icon::Fee, QColor(200, 230, 250)));
    auto* title = new QLabel(QStringLiteral("岚舟冷库管理系统 · 系统功能导航"), header);
    title->setObjectName(QStringLiteral("Image5"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: bold;"));
    auto* site = new LinkLabel(QStringLiteral("岚舟软件"), [] { runCommand("N38"); }, header);
    site->setObjectName(QStringLiteral("Image6"));
    // Replaces the sheet that LinkLabel's constructor set, including its hover rule, so the link
    // stays white on the dark header when the pointer is over it.
    site->setStyleSheet(QStringLiteral("QLabel { color: white; padding: 3px; }"));
    hl->addWidget(logo);
    hl->addWidget(title);
    hl->addStretch(1);
    hl->addWidget(site);
    root->addWidget(header);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);

    // Area buttons.
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("Panel1"));
    left->setStyleSheet(QStringLiteral("#Panel1 { background: #e8f0f8; }"));
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(4, 4, 4, 4);
    ll->setSpacing(2);
    auto* group = new QButtonGroup(left);
    group->setObjectName(QStringLiteral("fcButtonGroup1"));
    // With checkable buttons in an exclusive group, checking one releases the other. SelectArea
    // relies on this and only ever checks the new button.
    group->setExclusive(true);
    for (const Area& a : areas()) {
        auto* b = new QToolButton(left);
        b->setObjectName(QString::fromLatin1(a.button));
        b->setCheckable(true);
        b->setFixedWidth(135);
        b->setMinimumHeight(40);
        b->setIcon(QIcon(drawIcon(a.icon, QColor(40, 110, 190))));
        b->setIconSize(QSize(30, 30));
        b->setText(QString::fromUtf8(a.caption));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        group->addButton(b);
        ll->addWidget(b);
        // the picture buttons without an area lead nowhere: they are not offered
        b->setVisible(a.page >= 0);
        if (a.page >= 0) {
            const QString name = QString::fromLatin1(a.button);
            // The handler takes a copy of the name and goes through SelectArea, so a click and a
            // call from code follow the same path.
            connect(b, &QToolButton::clicked, this, [this, name] { SelectArea(name); });
        }
    }
    ll->addStretch(1);
    body->addWidget(left);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    body->addWidget(m_pages, 1);
    // Must come after m_pages is created, as the pages are made as its children and added to it.
    buildPages();

    m_right = new QWidget(this);
    m_right->setObjectName(QStringLiteral("PanelRight"));
    m_right->setFixedWidth(180);
    m_right->setStyleSheet(QStringLiteral("#PanelRight { background: #f4f8fc; }"));
    auto* rl = new QVBoxLayout(m_right);
    auto* caption = new QLabel(QStringLiteral("报表查询"), m_right);
    caption->setStyleSheet(QStringLiteral("font-weight: bold; color: #0c3c70;"));
    rl->addWidget(caption);
    m_links = new QStackedWidget(m_right);
    m_links->setObjectName(QStringLiteral("PageControl2"));
    rl->addWidget(m_links, 1);
    body->addWidget(m_right);
    buildLinks();

    // As designed: the package-storage page and the purchase-and-sales reports until shown.
    m_pages->setCurrentIndex(7);
    // Index 1 is TabSheet2. Both starting indexes last until the first SelectArea; if none has
    // come before the form is shown, FormShow picks "CKBtn", which means page 1 and link page 2.
    m_links->setCurrentIndex(1);
}

// Turns each entry of pages() into a page with a panel, and on the panel a picture of fixed size
// that carries the icons, captions and arrows. Everything is given a Qt parent, so nothing has to
// be deleted by hand.
void TFrmJieMian::buildPages()
{
    // The eight panels are named Panel7 to Panel14 in page order, so they do not clash with Panel1
    // and Panel2 of the constructor.
    int outer = 7;
    for (const Page& pg : pages()) {
        auto* page = new QWidget(m_pages);
        page->setObjectName(QString::fromLatin1(pg.name));
        auto* panel = new QWidget(page);
        panel->setObjectName(QStringLiteral("Panel%1").arg(outer++));
        auto* pl = new QVBoxLayout(page);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->addWidget(panel);
        // The form itself watches the panel, because the panel's resize is what eventFilter needs
        // to centre the picture.
        panel->installEventFilter(this);
        auto* inner = new AreaPicture(QString::fromUtf8(pg.title), pg.tint, panel);
        inner->setObjectName(QString::fromLatin1(pg.inner));
        // The left edge is provisional and is corrected by centreCurrentPage or eventFilter. The
        // top offset of 10 stays, since both move the picture at its present y.
        inner->move(0, 10);
        // Filled in the same loop that adds the pages, so a picture's index here equals its page
        // index in m_pages. centreCurrentPage depends on that.
        m_inner << inner;

        for (const HotArea& h : pg.areas) {
            auto* b = new QToolButton(inner);
            b->setObjectName(QString::fromLatin1(h.button));
            b->setAutoRaise(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setIcon(QIcon(drawIcon(h.icon, pg.tint)));
            b->setIconSize(QSize(48, 48));
            b->setGeometry(h.x, h.y, 60, 60);
            b->setToolTip(QString::fromUtf8(h.caption));
            auto* label = new QLabel(QString::fromUtf8(h.caption), inner);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label->setWordWrap(true);
            // The caption is 120 wide and starts 30 left of the 60-wide button, so both share the
            // centre x + 30. The height of 34 leaves room for a longer caption to wrap.
            label->setGeometry(h.x - 30, h.y + 62, 120, 34);
            const QString button = QString::fromLatin1(h.button);
            if (h.item) {
                // The handler captures the pointer, not the loop's reference. The text behind it
                // is a literal and still there when the click comes.
                const char* item = h.item;
                connect(b, &QToolButton::clicked, this, guarded([item](bool) { runCommand(item); }));
            } else if (button == QLatin1String("SpeedButton48")) {
                connect(b, &QToolButton::clicked, this, [] { TAccessDialog::PlainBox(kNotice1); });
            } else if (button == QLatin1String("SpeedButton49")) {
                connect(b, &QToolButton::clicked, this, [] { TAccessDialog::PlainBox(kNotice2); });
            }
        }
        for (const auto& [from, to] : pg.flow) {
            const HotArea& a = pg.areas[from];
            const HotArea& b = pg.areas[to];
            // Half of the 60 x 60 button is added to get from its top left corner to its centre.
            QPoint p1(a.x + 30, a.y + 30), p2(b.x + 30, b.y + 30);
            // From edge to edge of the two icons.
            const QLineF line(p1, p2);
            const qreal len = line.length();
            // Cutting 45 pixels off both ends needs more than 90; below that the arrow would turn
            // round, and the test also prevents a division by zero. Icons at (60, 110) and (270,
            // 110) have centres at x 90 and 300, a length of 210, and get an arrow from (135, 140)
            // to (255, 140).
            if (len > 90) {
                const QPointF d = (line.p2() - line.p1()) / len;
                inner->addArrow((line.p1() + d * 45).toPoint(), (line.p2() - d * 45).toPoint());
            }
        }
        // This page has no hot areas, so the notes can take the whole field below the title: 540 x
        // 380 starting at (30, 60). The title's band ends at y 38.
        if (QLatin1String(pg.name) == QLatin1String("CZLC")) {
            auto* notes = new QLabel(inner);
            notes->setObjectName(QStringLiteral("LabelCZLC"));
            notes->setWordWrap(true);
            notes->setGeometry(30, 60, kPictureWidth - 60, kPictureHeight - 80);
            notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            notes->setStyleSheet(QStringLiteral("font-size: 14px; line-height: 150%;"));
            notes->setText(QStringList{
                QStringLiteral("注意事项："),
                QStringLiteral("1、系统初始化包括库存初始化、应收帐款初始化、应付帐款初始化、现金银行帐初始化；"),
                QStringLiteral("2、做完库存初始化单据，如果核对数据准确请把库存初始化单据全部记帐；"),
                QStringLiteral("3、请仔细核对库存当前余额报表、应收、应付、现金银行初始余额，如果都正确，再启用帐套；"),
                QStringLiteral("4、如果执行\"取消记帐并修改单据，然后记帐\"操作,请执行一下\"重算本期成本\"以保证成本准确；")}
                               .join(QStringLiteral("\n\n")));
        }
        m_pages->addWidget(page);
    }
}

// Fills the report stack in the order of linkPages(), so that the indexes in Area::linkPage fit.
void TFrmJieMian::buildLinks()
{
    // Counts on across the pages: TabSheet1 has ten links, fcLabel1 to fcLabel10, and TabSheet2
    // starts with fcLabel11. A link inserted in the middle renames the ones after it.
    int n = 1;
    for (const LinkPage& lp : linkPages()) {
        auto* page = new QWidget(m_links);
        page->setObjectName(QString::fromLatin1(lp.name));
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        for (const Link& link : lp.links) {
            const char* item = link.item;
            auto* label = new LinkLabel(QString::fromUtf8(link.caption), [item] { runCommand(item); }, page);
            label->setObjectName(QStringLiteral("fcLabel%1").arg(n++));
            l->addWidget(label);
        }
        // Takes up the spare height, so a short list stays at the top instead of spreading out.
        l->addStretch(1);
        m_links->addWidget(page);
    }
}

// Looks the button up in areas() and switches both stacks to its row. A name that is not in the
// table, or a row without a page, changes nothing and leaves m_areaChosen as it was.
void TFrmJieMian::SelectArea(const QString& button)
{
    for (const Area& a : areas()) {
        if (button != QLatin1String(a.button) || a.page < 0)
            continue;
        m_areaChosen = true;
        m_pages->setCurrentIndex(a.page);
        // Showing or hiding this panel changes the width left for the pages. The call below
        // centres for the present width; when the layout then resizes the page's panel,
        // eventFilter centres again.
        m_right->setVisible(a.linkPage >= 0);
        centreCurrentPage();
        // An area without reports leaves the link stack on its former page, which is hidden along
        // with the panel.
        if (a.linkPage >= 0)
            m_links->setCurrentIndex(a.linkPage);
        // After a click the button is already checked; this is for calls from code such as
        // FormShow. setChecked does not emit clicked, so it does not lead back into this method.
        if (auto* b = findChild<QToolButton*>(button))
            b->setChecked(true);
        return;
    }
}

// A width of 900 gives (900 - 600) / 2 = 150. At 600 or less the result is 0, so a narrow panel
// cuts the picture on the right and never moves its left edge out of view.
int TFrmJieMian::CentredLeft(int pageWidth)
{
    return pageWidth > kPictureWidth ? (pageWidth - kPictureWidth) / 2 : 0;
}

void TFrmJieMian::centreCurrentPage()
{
    // The index is -1 while the stack is empty, which the test below catches before the list is
    // read.
    const int i = m_pages->currentIndex();
    if (i < 0 || i >= m_inner.size())
        return;
    QWidget* inner = m_inner[i];
    inner->move(CentredLeft(inner->parentWidget()->width()), inner->y());
}

// Picks the first area only if none has been chosen yet. An area selected before the form is shown
// is kept, and so is the last one when the form is shown again.
void TFrmJieMian::FormShow()
{
    if (!m_areaChosen)
        SelectArea(QStringLiteral("CKBtn"));
}

bool TFrmJieMian::eventFilter(QObject* watched, QEvent* e)
{
    // A page panel that changes its width keeps its picture centred.
    if (e->type() == QEvent::Resize)
        for (QWidget* inner : std::as_const(m_inner))
            if (inner->parentWidget() == watched)
                inner->move(CentredLeft(inner->parentWidget()->width()), inner->y());
    // The event is only observed here: it goes on to the base class, whose answer decides whether
    // the panel still receives it.
    return TFormRoot::eventFilter(watched, e);
}
