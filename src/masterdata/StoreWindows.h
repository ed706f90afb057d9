#pragma once
// Stores and shelves: code tables whose save pairs the saved store or shelf with the shelf
// slots on the server, and whose list prints through a template the user may lay out.
#include "masterdata/CodeTableWindows.h"

class TFormSTORE : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormSTORE(const WindowArgs& args, QWidget* parent = nullptr);

protected:
    void AfterSave() override;
    void DesignPrintLayout() override;
};

class TFormHUOJIA : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormHUOJIA(const WindowArgs& args, QWidget* parent = nullptr);

protected:
    void AfterSave() override;
    void DesignPrintLayout() override;
};
