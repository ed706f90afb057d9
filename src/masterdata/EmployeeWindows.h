#pragma once
// The employee window: the code-table template for a record of many fields with a photo, and
// "查找" through the employee filter dialog. The bill windows pick salesmen from the shared
// employee list, which is reopened after every save.
#include "masterdata/TFormSingleTable.h"

#include <QMap>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

class TFormEMPLOY : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormEMPLOY(const WindowArgs& args, QWidget* parent = nullptr);

    Dataset* AQryEMPLOY;
    Dataset* AQryEMPTYPE;
    Dataset* AQrySEX;
    QTabWidget* PageControl1;
    QComboBox* ComboEMPTYPE;
    QComboBox* ComboSEX;
    QLabel* DBImage1;
    QPushButton* Button1;   // 导入
    QPushButton* Button2;   // 删除
    QPushButton* Button3;   // 导出

    QWidget* editor(const QString& field) const { return m_editors.value(field.toLower()); }

    // The picture file to load, and the file to save the picture to (file dialogs; empty:
    // cancelled). Replaceable so that the photo can be driven without a dialog.
    std::function<QString()> chooseImageToLoad;
    std::function<QString()> chooseImageToSave;

protected:
    void FormShow() override;
    void SaveRecord() override;
    void RefreshList() override;
    void OnRecordStateChanged() override;
    void ExportRows() override;
    void PrintList() override;
    void DesignPrintLayout() override;
    virtual void SearchRecords();
    virtual void LoadPhoto();
    virtual void DeletePhoto();
    virtual void SavePhotoToFile();

private:
    template<class E>
    E* addEditor(QWidget* tab, const QString& field, const QString& caption, E* editor);
    QWidget* addTab(const QString& caption);
    void showImage();
    void storeImage(const QVariant& bytes);

    QMap<QString, QWidget*> m_editors;
};
