/*
 * Binds window names to the classes that implement them, so that a window can be created from its
 * name alone. One call of the function fills the factory; the tree code tables and the goods price
 * windows are added by helpers of their own units. Each name written here is the class name
 * without its leading T.
 */
#include "masterdata/MasterDataWindows.h"

#include "foundation/WindowFactory.h"
#include "masterdata/CodeTableWindows.h"
#include "masterdata/EmployeeWindows.h"
#include "masterdata/GoodsPriceWindows.h"
#include "masterdata/GoodsWindows.h"
#include "masterdata/PartyWindows.h"
#include "masterdata/ShelfDialogs.h"
#include "masterdata/StoreShelfWindows.h"
#include "masterdata/StoreWindows.h"
#include "masterdata/TDLGFormCLIENTYYYYMMDD_BJ.h"
#include "masterdata/TDLGFormSTORELEDGER_BJ.h"
#include "masterdata/TariffWindows.h"
#include "masterdata/TreeCodeTables.h"
#include "masterdata/TFormUSERS.h"
#include "masterdata/TFormUSERSSecurity.h"

void RegisterMasterDataWindows()
{
    // The compiler does not check that the literal belongs to the class. When a class is renamed,
    // its literal has to stay as long as a menu or a picker still asks for it.
    WindowFactory::registerWindow<TFormEMPTYPE>(QStringLiteral("FormEMPTYPE"));
    WindowFactory::registerWindow<TFormBUMEN>(QStringLiteral("FormBUMEN"));
    WindowFactory::registerWindow<TFormUNIT>(QStringLiteral("FormUNIT"));
    WindowFactory::registerWindow<TFormCHUKUTYPE>(QStringLiteral("FormCHUKUTYPE"));
    WindowFactory::registerWindow<TFormYunShuDW>(QStringLiteral("FormYunShuDW"));
    WindowFactory::registerWindow<TFormSTORE>(QStringLiteral("FormSTORE"));
    WindowFactory::registerWindow<TFormHUOJIA>(QStringLiteral("FormHUOJIA"));
    WindowFactory::registerWindow<TFormPAYTYPE>(QStringLiteral("FormPAYTYPE"));
    WindowFactory::registerWindow<TFormBANK>(QStringLiteral("FormBANK"));
    WindowFactory::registerWindow<TFormGoodsTypeDJ>(QStringLiteral("FormGoodsTypeDJ"));
    // The names of this group are found in the unit of the tree code tables.
    RegisterTreeCodeTables();
    WindowFactory::registerWindow<TFormSTOREHUOJIA>(QStringLiteral("FormSTOREHUOJIA"));
    WindowFactory::registerWindow<TFormZaFeiDJ>(QStringLiteral("FormZaFeiDJ"));
    WindowFactory::registerWindow<TFormUSERS>(QStringLiteral("FormUSERS"));
    WindowFactory::registerWindow<TFormVENDOR>(QStringLiteral("FormVENDOR"));
    WindowFactory::registerWindow<TFormClient>(QStringLiteral("FormClient"));
    WindowFactory::registerWindow<TFormEMPLOY>(QStringLiteral("FormEMPLOY"));
    WindowFactory::registerWindow<TFormGOODS>(QStringLiteral("FormGOODS"));
    RegisterGoodsPriceWindows();
    WindowFactory::registerWindow<TFormUSERSSecurity>(QStringLiteral("FormUSERSSecurity"));
    // The next four dialogs also pass this same name to their base class in the constructor, so a
    // change has to be made in both places.
    WindowFactory::registerWindow<TDLGFormLEDGERHUOJIA2013>(QStringLiteral("DLGFormLEDGERHUOJIA2013"));
    WindowFactory::registerWindow<TDLGFormHUOJIABaoCang>(QStringLiteral("DLGFormHUOJIABaoCang"));
    WindowFactory::registerWindow<TDLGFormSTORELEDGERHUOJIA>(QStringLiteral("DLGFormSTORELEDGERHUOJIA"));
    WindowFactory::registerWindow<TDLGFormLEDGERHUOJIA2000>(QStringLiteral("DLGFormLEDGERHUOJIA2000"));
    WindowFactory::registerWindow<TDLGFormSTORELEDGER_BJ>(QStringLiteral("DLGFormSTORELEDGER_BJ"));
    WindowFactory::registerWindow<TDLGFormCLIENTYYYYMMDD_BJ>(QStringLiteral("DLGFormCLIENTYYYYMMDD_BJ"));
}
