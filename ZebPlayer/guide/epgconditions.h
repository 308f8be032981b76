#pragma once
// The column/value pairs of one programme-database query and the output holders that free a result
// on every path, for the search worker and the programme details. Values are bound by the EPG, never
// put into the statement. One query at a time per object; no lock.

#include <QByteArray>

#include <deque>
#include <vector>

#include "epg.h"

class EpgConditions {
public:
    EpgConditions() = default;
    EpgConditions(const EpgConditions &) = delete;
    EpgConditions &operator=(const EpgConditions &) = delete;

    void Add(const char *column, const QByteArray &value) {
        m_values.push_back(value);
        m_columns.push_back(column);
    }
    void AddNumber(const char *column, qint64 value) { Add(column, QByteArray::number(value)); }
    // The three key columns of a service.
    void AddService(int originalNetworkId, int transportStreamId, int serviceId) {
        AddNumber("original_network_id", originalNetworkId);
        AddNumber("tansport_stream_id", transportStreamId);
        AddNumber("service_id", serviceId);
    }

    EPG_QueryCondition_t *Condition() {
        m_pairs.clear();
        for (size_t i = 0; i < m_values.size(); ++i) m_pairs.push_back({m_columns[i], m_values[i].constData()});
        m_condition = EPG_QueryCondition_t{};
        m_condition.kind = EPG_QUERY_PAIRS;
        m_condition.count = static_cast<u32>(m_pairs.size());
        m_condition.pairs = m_pairs.data();
        return &m_condition;
    }

private:
    std::deque<QByteArray> m_values;
    std::vector<const char *> m_columns;
    std::vector<DB_ColumnValue_t> m_pairs;
    EPG_QueryCondition_t m_condition{};
};

struct EpgEventOutput {
    EpgEventOutput() = default;
    EpgEventOutput(const EpgEventOutput &) = delete;
    EpgEventOutput &operator=(const EpgEventOutput &) = delete;
    ~EpgEventOutput() { EPG_FreeOutputEventInfo(&output); }
    void Reset() {
        EPG_FreeOutputEventInfo(&output);
        output = EPG_OutputEventInfo_t{};
    }
    EPG_OutputEventInfo_t output{};
};

struct EpgServiceOutput {
    EpgServiceOutput() = default;
    EpgServiceOutput(const EpgServiceOutput &) = delete;
    EpgServiceOutput &operator=(const EpgServiceOutput &) = delete;
    ~EpgServiceOutput() { EPG_FreeOutputServiceInfo(&output); }
    void Reset() {
        EPG_FreeOutputServiceInfo(&output);
        output = EPG_OutputServiceInfo_t{};
    }
    EPG_OutputServiceInfo_t output{};
};

// Calls visit(entry) for every entry of every list, in order, until it returns false.
template <typename Entry, typename Output, typename Visit>
void ForEachEpgEntry(const Output &output, Visit visit) {
    for (u64 l = 0; output.lists && l < output.count; ++l) {
        const EPG_ResultList_t &list = output.lists[l];
        const auto *entries = static_cast<const Entry *>(list.entries);
        for (u64 e = 0; entries && e < list.count; ++e) {
            if (!visit(entries[e])) return;
        }
    }
}
