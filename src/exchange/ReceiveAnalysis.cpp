/*
 * Decides whether a change is large enough: changed times changeDegree must reach the larger of
 * local and initRecordCount.
 */
#include "exchange/ReceiveAnalysis.h"

namespace exchange {

bool AnalysisWanted(long long local, long long changed, int initRecordCount, int changeDegree)
{
    const long long weighted = changed * changeDegree;
    return (local >= initRecordCount && weighted >= local) || (initRecordCount >= local && weighted >= initRecordCount);
}

} // namespace exchange
