// The store of query descriptions: saved searches (SQL_BUILDER), the
// conditions of searches, measures and data check rules (SQL_CONDITION),
// the list columns of each business view (INFORMATIONLISTITEM) and measures
// (T_MANAGER_MEASURE). Each operation opens its own query and passes
// db::Error on; the Save... operations are one transaction each.
#pragma once

#include "query/OperatorTexts.h"
#include "query/SQLBuilder.h"

#include <memory>
#include <optional>

namespace db { class Connection; }

namespace query {

// The owners of saved conditions (SQL_CONDITION.MODELFLAG).
inline const QString kSearchFlag = QStringLiteral("SEARCH");
inline const QString kMeasureFlag = QStringLiteral("MEASURE");
inline const QString kInfoCheckFlag = QStringLiteral("INFOCHECK");

// "PartyOrg" lists organisations (D01); the person views list A01.
QString mainTableOfView(QStringView view);

// Conditions read back in ORDERNUM order. A row whose item no longer exists,
// or whose operator or link is not an identifier of its enumeration, is
// left out and named in Skipped ("A01.A0199", "A01.A0101: coLike").
struct TLoadedConditions {
    std::vector<std::shared_ptr<TSQLCondition>> Conditions;
    QStringList Skipped;
};

struct TSavedSearch {
    int Id = 0;
    QString RelationId;
    QString Caption;
    bool IsSystem = false;
};

struct TMeasure {
    QString MeasureId; // empty for a new measure
    QString MeasureName;
    QString ParentId;  // its category
    QString Remarks;
};

class ISQLManager {
public:
    virtual ~ISQLManager() = default;

    // The highest numeric RELATIONID + 1 ("1" when there is none).
    virtual QString NewRelationId() = 0;
    // A builder for the view with its stored list columns; rows whose item
    // no longer exists add nothing.
    virtual TSQLBuilder GetListBuilder(const QString &view) = 0;
    // Throws meta::TStoredTextError when a stored bracket is more than
    // brackets, or a computed item or function value is more than an
    // expression: the whole search or measure is refused then.
    virtual TLoadedConditions LoadConditions(const QString &ownerKey, const QString &modelFlag) = 0;
    // Replaces the view's list columns except the fixed A0000, SORTID and
    // A0160, which keep their rows; field i gets SORTID i + 2.
    virtual void SaveListItems(const QString &view, const TSQLBuilder &builder) = 0;
    virtual void InsertBuilder(const TSQLBuilder &builder, const QString &relationId, const QString &type) = 0;
    virtual void DeleteBuilder(int id) = 0;
    virtual void SaveCondition(const TSQLCondition &condition, const QString &ownerKey, const QString &modelFlag) = 0;
    virtual void DeleteConditions(const QString &ownerKey, const QString &modelFlag) = 0;
    // Both build the builder (no code texts, views, "<无>" as empty) and
    // store its condition, readable text, statement and tables; a new
    // measure takes the next SORTID.
    virtual void InsertMeasure(TSQLBuilder &builder, const TMeasure &measure) = 0;
    virtual void UpdateMeasure(TSQLBuilder &builder, const TMeasure &measure) = 0;

    // The saved searches of a view type ("HisPartyMember" for history).
    virtual std::vector<TSavedSearch> SavedSearches(const QString &type) = 0;
    // Saves the builder's caption and conditions as a search of the type,
    // replacing `existing` when given; conditions are numbered by position.
    // Returns the RELATIONID.
    virtual QString SaveSearch(const TSQLBuilder &builder, const QString &type,
                               const std::optional<TSavedSearch> &existing = std::nullopt) = 0;
    virtual void DeleteSearch(const TSavedSearch &search) = 0;
    // A new measure (empty MeasureId) gets a GUID; a changed one is updated
    // and its conditions written again. Returns the MEASUREID.
    virtual QString SaveMeasure(TSQLBuilder &builder, const TMeasure &measure) = 0;
};

class TSQLDBManager : public ISQLManager {
public:
    // texts: the operator texts of the readable conditions; read from the
    // database on first use when not given.
    TSQLDBManager(db::Connection &connection, meta::TCustomStructure *structure,
                  const IOperatorTexts *texts = nullptr);

    void SetConnection(db::Connection &connection) { m_connection = &connection; }

    QString NewRelationId() override;
    TSQLBuilder GetListBuilder(const QString &view) override;
    TLoadedConditions LoadConditions(const QString &ownerKey, const QString &modelFlag) override;
    void SaveListItems(const QString &view, const TSQLBuilder &builder) override;
    void InsertBuilder(const TSQLBuilder &builder, const QString &relationId, const QString &type) override;
    void DeleteBuilder(int id) override;
    void SaveCondition(const TSQLCondition &condition, const QString &ownerKey, const QString &modelFlag) override;
    void DeleteConditions(const QString &ownerKey, const QString &modelFlag) override;
    void InsertMeasure(TSQLBuilder &builder, const TMeasure &measure) override;
    void UpdateMeasure(TSQLBuilder &builder, const TMeasure &measure) override;

    std::vector<TSavedSearch> SavedSearches(const QString &type) override;
    QString SaveSearch(const TSQLBuilder &builder, const QString &type,
                       const std::optional<TSavedSearch> &existing = std::nullopt) override;
    void DeleteSearch(const TSavedSearch &search) override;
    QString SaveMeasure(TSQLBuilder &builder, const TMeasure &measure) override;

private:
    const IOperatorTexts &texts();
    QString unusedRelationId();
    void saveConditions(const TSQLBuilder &builder, const QString &ownerKey, const QString &modelFlag);
    QVariantMap measureValues(TSQLBuilder &builder, const TMeasure &measure);

    db::Connection *m_connection;
    meta::TCustomStructure *m_structure;
    const IOperatorTexts *m_texts;
    std::optional<TOperatorTexts> m_loadedTexts;
};

} // namespace query
