#pragma once
// Message texts of the bill actions and of what the main window and the templates refuse.
#include <QString>

namespace BillTexts {
inline QString askSave() { return QStringLiteral("当前数据资料已被修改，是否需要保存？"); }
inline QString emptyLines() { return QStringLiteral("单据明细不能为空，不能保存单据，请重新修改单据保存或取消单据"); }
inline QString lineWithoutStore(const QString& goodsName)
{
    return QStringLiteral("货品:") + goodsName + QStringLiteral("的仓库不能为空！");
}
inline QString noBillToEdit() { return QStringLiteral("没有单据可以修改"); }
inline QString noBillToPost() { return QStringLiteral("没有单据可以记帐"); }
inline QString noBillToUnPost() { return QStringLiteral("没有单据可以取消记帐"); }
inline QString postedNoEdit() { return QStringLiteral("此单据已经记帐不能修改！"); }
inline QString postedNoDelete() { return QStringLiteral("此单据已经记帐不能删除！"); }
inline QString postedTwice() { return QStringLiteral("此单据已经记帐，不能重复记帐"); }
inline QString askDelete() { return QStringLiteral("确定删除当前单据吗！"); }
inline QString posted() { return QStringLiteral("本次记帐成功"); }
inline QString unPosted() { return QStringLiteral("本次取消记帐成功"); }
// ends with one blank
inline QString notUnPosted() { return QStringLiteral("已经取消记帐（或者不是本会计期间的单据，不能取消记帐） "); }
// A post or un-post the server failed: the server's own text follows.
inline QString postFailed() { return QStringLiteral("记帐没有完成，服务器返回：\n"); }
// A refusal without the server's reason.
inline QString notPostedNoReason() { return QStringLiteral("单据没有记帐，服务器没有说明原因。请刷新单据后再试。"); }
inline QString notUnPostedNoReason() { return QStringLiteral("没有取消记帐，服务器没有说明原因。请刷新单据后再试。"); }
inline QString unPostFailed() { return QStringLiteral("取消记帐没有完成，服务器返回：\n"); }
inline QString postLost() { return QStringLiteral("与数据库服务器的连接中断，单据没有记帐。连接已经恢复，请再记帐一次。"); }
inline QString unPostLost() { return QStringLiteral("与数据库服务器的连接中断，没有取消记帐。连接已经恢复，请再取消记帐一次。"); }
// the answer was lost, but the server did it
inline QString postedThoughLost()
{
    return QStringLiteral("记帐时与数据库服务器的连接中断，但单据已经在服务器上记帐，没有重复记帐。窗口中显示的是服务器上记帐后的单据。");
}
inline QString unPostedThoughLost()
{
    return QStringLiteral("取消记帐时与数据库服务器的连接中断，但服务器上已经取消了单据的记帐。窗口中显示的是服务器上的单据。");
}
// the answer was lost and the bill's state could not be read
inline QString postUnknown()
{
    return QStringLiteral("记帐时与数据库服务器的连接中断，无法确定单据是否已经记帐。请稍后刷新单据，看清记帐状态后再操作。");
}
inline QString unPostUnknown()
{
    return QStringLiteral("取消记帐时与数据库服务器的连接中断，无法确定是否已经取消记帐。请稍后刷新单据，看清记帐状态后再操作。");
}
// the answer was lost and the server stayed out of reach: follows "无法连接数据库服务器…，"
inline QString postUnknownUnreachable()
{
    return QStringLiteral("记帐时连接中断，无法确定单据是否已经记帐。请稍后刷新单据，看清记帐状态后再操作。");
}
inline QString unPostUnknownUnreachable()
{
    return QStringLiteral("取消记帐时连接中断，无法确定是否已经取消记帐。请稍后刷新单据，看清记帐状态后再操作。");
}
inline QString noRight() { return QStringLiteral("您无此操作权限，请对本用户进行授权"); }
// a window that is not part of this version
inline QString notAvailable() { return QStringLiteral("此版本暂不提供此功能!"); }
} // namespace BillTexts
