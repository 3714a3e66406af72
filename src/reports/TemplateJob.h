// tessaly-admin template: report classes and sub-tables listed, created,
// renumbered and deleted on the same store the template editor uses.
#pragma once

#include "reports/TemplateStore.h"

#include <functional>

namespace reports {

struct TTemplateRequest {
    enum class Action {
        ClassList,
        ClassCreate,
        ClassDelete,
        SubTableList,
        SubTableCreate,
        SubTableChange,
        SubTableDelete
    };
    QString Home;
    Action Job = Action::ClassList;
    TTemplateClass Class; // class create; ClassId for the sub-table jobs
    QString RptId; // sub-table change and delete
    QString Number; // sub-table create and change
    QString Name; // sub-table create and change (change: empty keeps it)
    int DataSource = -1; // -1: statistics kind 0 on create, unchanged on change
};

using TLineWriter = std::function<void(const QString &line)>;

// Throws TTemplateRefusal or db::Error with the message for the user.
void RunTemplate(db::Connection &connection, const TTemplateRequest &request, const TLineWriter &out);
void RunTemplateJob(const TTemplateRequest &request, const TLineWriter &out);

} // namespace reports
