#pragma once
// "帐套选项设置": the administrator's settings of the open account set: company details, the
// layout of bill numbers, the decimals of bill quantities, tax rates, the stock closing day,
// the posting warnings, and a read-only view of the finance settings. Saved in one
// transaction; the program reads them again at its next start.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

class TFORMCGWSET : public QWidget
{
    Q_OBJECT
public:
    explicit TFORMCGWSET(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    // 企业信息
    QLineEdit* EditDANWEINAME;
    QLineEdit* EditADDRESSPHONE;
    QLineEdit* EditBANK;
    QLabel* LabelSTATUSNAME;
    QLabel* LabelSTARTDATE;
    // 单据编号
    QRadioButton* RadioYearMonth;
    QRadioButton* RadioYearMonthDay;
    QTableWidget* GridBillName;
    // 其他选项
    QSpinBox* SpinUNITQTY_XS;
    QSpinBox* SpinQUANTITY_XS;
    QDoubleSpinBox* EditXS_TAXRATE;
    QDoubleSpinBox* EditCG_TAXRATE;
    QComboBox* ComboKuCunBJType;
    QComboBox* ComboPRINTCOUNT;
    QRadioButton* RadioWholeMonth;
    QRadioButton* RadioClosingDay;
    QSpinBox* SpinYYYYMMFSDATE;
    QCheckBox* CheckNEGCLOSEOFF;
    QCheckBox* CheckJISUANAPRICE;
    QCheckBox* CheckZhongLiangXZ;
    QCheckBox* CheckXSPriceXZ;
    QCheckBox* CheckFuKuCunOUTQty;
    // 财务管理参数
    QLabel* LabelSubjectStructure;
    QLabel* LabelCW_STATUSNAME;
    QLabel* LabelCW_STARTDATE;
    QLabel* LabelCW_STARTYYYYMM;
    QLabel* LabelJieHe;
    QLabel* LabelKuaiJiZhiDu;
    QLabel* LabelCredType;
    QLineEdit* EditBenNianLRKeMu;

    // The example number of a bill kind in the chosen layout ("XK-2013-07-0001").
    static QString BillNoExample(const QString& billFlag, bool yearMonth);
    // Writes everything in one transaction, warns that a restart applies it and closes; a
    // failure shows the server's text and leaves the window open with the edits.
    void ButtonOKClick();

private:
    void load();
    void fillBillKinds();
    QStringList m_billNames, m_billFlags;
};
