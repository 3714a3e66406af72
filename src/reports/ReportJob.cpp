/*
 * Runs a report outside the windows. RunReport fills the sub-table through TReportRunner and
 * exports it to the requested file. Meanwhile LineProgress turns the runner's position updates
 * into a text line at most once per tenth of the total. RunReportJob opens a connection from the
 * installation's configuration and does the same.
 */
#include "reports/ReportJob.h"

#include "context/Configuration.h"
#include "platform/Database.h"
#include "platform/UiService.h"

namespace reports {

namespace {

// Progress as a line at each tenth of the statements.
class LineProgress : public IProgress {
public:
    explicit LineProgress(std::function<void(const QString &)> out) : m_out(std::move(out)) { }
    void setText(const QString &) override { }
    void setRange(int, int maximum) override { m_maximum = maximum; }
    void setPosition(int position) override
    {
        // With 25 statements, position 3 gives 30/25 = tenth 1; a zero maximum counts as finished
        // (10).
        const int tenth = m_maximum > 0 ? position * 10 / m_maximum : 10;
        // A line is written only when the tenth changes; the first call at position 0 always
        // writes "0/25 cells", because m_lastTenth starts at -1.
        if (m_out && tenth != m_lastTenth)
            m_out(QStringLiteral("%1/%2 cells").arg(position).arg(m_maximum));
        m_lastTenth = tenth;
        m_position = position;
    }
    int position() const override { return m_position; }
    void paint() override { }

private:
    std::function<void(const QString &)> m_out;
    int m_maximum = 0;
    int m_position = 0;
    int m_lastTenth = -1;
};

} // namespace

void RunReport(db::Connection &connection, const TReportJobRequest &request, const TReportJobIo &io)
{
    LineProgress progress(io.Progress);
    const sheet::Workbook book = TReportRunner(connection).Run(request.Report, &progress);
    ExportReport(book, request.Out, io.WritePdf);
}

void RunReportJob(const TReportJobRequest &request, const TReportJobIo &io)
{
    db::Connection connection(
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main).connectionSettings());
    RunReport(connection, request, io);
}

} // namespace reports
