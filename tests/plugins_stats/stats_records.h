// Records of the statistics test library, shared by the library and its tests.
#pragma once

enum StatsRecord : int {
    kNone = 0,        // record 0, reset A
    kOrbit,           // record_orbit; orbit_stats, n > 1 (reset A)
    kValuesOrbit,     // record_values, record_orbit; value_stats, orbit_stats n > 1 (reset A)
    kSamples,         // xsample/ysample := z, record_sample_values; := c, record_sample_orbit;
                      // abs_value_stats, abs_orbit_stats (reset A')
    kOrbitOrZero,     // record_orbit_or_zero; orbit_stats, n > 2 (reset A)
    kStats,           // update_stats from iteration 0; finish_stats, then xaux, yaux := xstat, ystat (reset C)
    kStatsFrom2,      // update_stats from iteration 2; as kStats (reset B)
    kStatsOrbit,      // update_stats, update_orbit_stats; finish_stats, finish_orbit_stats (reset A)
    // Reset probes: no step; the finish reports the library values:
    // xtot := limit, ytot := dStrands_HI, xaux := dStrands_LO, yaux := xstat, total := ystat.
    kProbeA,
    kProbeAPrime,
    kProbeB,
    kProbeC,
    kProbeD,
    kProbeE,
    kProbeF,
    kStatsRecordCount
};
