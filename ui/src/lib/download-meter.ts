// Bytes fetched since the meter started and the rate over the last ten seconds.

export const RATE_WINDOW_MS = 10_000;

export interface DownloadProgress {
  bytes: number;
  rate: number;
}

export class DownloadMeter {
  private baseline: number | null = null;
  private samples: { at: number; bytes: number }[] = [];

  add(at: number, bytes: number): DownloadProgress {
    if (this.baseline === null) this.baseline = bytes;
    this.samples.push({ at, bytes });
    while (this.samples.length > 1 && at - this.samples[0].at > RATE_WINDOW_MS) this.samples.shift();
    const oldest = this.samples[0];
    const rate = at > oldest.at ? Math.max(0, ((bytes - oldest.bytes) * 1000) / (at - oldest.at)) : 0;
    return { bytes: Math.max(0, bytes - this.baseline), rate };
  }
}
