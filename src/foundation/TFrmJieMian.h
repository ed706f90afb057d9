#pragma once
// The navigation map: a picture of each business area's workflow whose hot areas and report
// links run the main window's commands, so rights, account-set checks and refusals are those
// of the menu. Opened by the main window as its first child window.
#include "foundation/TFormRoot.h"

class QStackedWidget;
class QWidget;

class TFrmJieMian : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFrmJieMian(const WindowArgs& args, QWidget* parent = nullptr);

    // Selects one business area: its workflow page, and its report links when it has any.
    void SelectArea(const QString& button);
    // Left edge of an area's 600-pixel picture centred in a page panel of the given width.
    static int CentredLeft(int pageWidth);

protected:
    // The map applies no rights to its own controls: the commands behind them check. The
    // cold-storage area is the first one shown; showing the map again keeps the area the user
    // chose, so a click meant for it lands where it was aimed.
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildPages();
    void buildLinks();
    void centreCurrentPage();

    QStackedWidget* m_pages = nullptr;    // PageControl1
    QStackedWidget* m_links = nullptr;    // PageControl2
    QWidget* m_right = nullptr;           // PanelRight
    QList<QWidget*> m_inner;              // the inner picture panel of each page
    bool m_areaChosen = false;            // an area was selected (at the first show or by the user)
};
