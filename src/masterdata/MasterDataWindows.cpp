#include "masterdata/MasterDataWindows.h"

#include "billengine/WindowFactory.h"
#include "masterdata/CodeTableWindows.h"
#include "masterdata/StoreWindows.h"
#include "masterdata/TFormUSERS.h"
#include "masterdata/TFormUSERSSecurity.h"

void RegisterMasterDataWindows()
{
    WindowFactory::registerWindow<TFormEMPTYPE>(QStringLiteral("FormEMPTYPE"));
    WindowFactory::registerWindow<TFormBUMEN>(QStringLiteral("FormBUMEN"));
    WindowFactory::registerWindow<TFormUNIT>(QStringLiteral("FormUNIT"));
    WindowFactory::registerWindow<TFormCHUKUTYPE>(QStringLiteral("FormCHUKUTYPE"));
    WindowFactory::registerWindow<TFormYunShuDW>(QStringLiteral("FormYunShuDW"));
    WindowFactory::registerWindow<TFormSTORE>(QStringLiteral("FormSTORE"));
    WindowFactory::registerWindow<TFormHUOJIA>(QStringLiteral("FormHUOJIA"));
    WindowFactory::registerWindow<TFormPAYTYPE>(QStringLiteral("FormPAYTYPE"));
    WindowFactory::registerWindow<TFormBANK>(QStringLiteral("FormBANK"));
    WindowFactory::registerWindow<TFormUSERS>(QStringLiteral("formUsers"));
    WindowFactory::registerWindow<TFormUSERSSecurity>(QStringLiteral("FormUSERSSecurity"));
}
