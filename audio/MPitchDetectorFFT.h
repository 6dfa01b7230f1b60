#pragma once

#include "audio/MAudioFFTReader.h"
#include "audio/MFFT.h"
#include "core/MList.h"

// The two estimators behind the pitch detector, for blocks of up to N samples (arrays of one entry
// per bin of the half spectrum): the autocorrelation of a raw block through a zero-padded FFT,
// which gives a coarse fundamental bin, and the phase-vocoder frequency of every bin from the
// phase advance between consecutive blocks. The detector sets the rate-derived fields; this class
// only computes with them. One thread at a time.
template <int N>
class MPitchFFTBase {
public:
  static constexpr int kBins = N / 2;

  MPitchFFTBase() = default;
  ~MPitchFFTBase() = default;
  MPitchFFTBase(MPitchFFTBase const&) = delete;
  MPitchFFTBase& operator=(MPitchFFTBase const&) = delete;

  // Autocorrelation of n samples: sets the peak bin to n / lag and returns the lag in samples, or
  // sets -1 and returns -1 for a silent block (r[0] <= 0.00001).
  int GetFundamentalUsingAutoCorrelation(int n, float const* samples);
  // From the packed spectrum of an n-point block: the phases and magnitudes of the n/2 value pairs
  // and the measured frequency (Hz) of each bin from lowestBin to min(n/2, highestBin) - 1.
  void ProcessFFTBinPitchDetector(int n, float const* spectrum, int lowestBin, int highestBin);
  // The bin to read the fundamental from: the peak bin climbed to the nearest magnitude maximum,
  // limited to lowestBin .. min(n/2, highestBin).
  int PostProcessFundamentalUsingAutoCorrelation(int n, int lowestBin, int highestBin);

  double GetHopFactor() const { return hopFactor_; }
  int GetLowestBin() const { return lowestBin_; }
  int GetHighestBin() const { return highestBin_; }
  double GetPhaseStep() const { return phaseStep_; }
  double GetBinWidth() const { return binWidth_; }
  int GetPeakBin() const { return peakBin_; }
  float const* GetMagnitudes() const { return magnitudes_; }
  float const* GetPhases() const { return phases_; }
  double const* GetBinFrequencies() const { return binFrequencies_; }
  MFFT<float> const& GetAutoCorrelationFFT() const { return autoCorrelationFFT_; }
  MList<float, MItemType::Value> const& GetAutoCorrelationBuffer() const { return autoCorrelationBuffer_; }

protected:
  double hopFactor_ = 0.0;
  int lowestBin_ = 0;
  int highestBin_ = 0;
  float magnitudes_[kBins] = {};
  float phases_[kBins] = {};
  double binFrequencies_[kBins] = {};
  double previousPhases_[kBins] = {};
  double phaseStep_ = 0.0;
  double binWidth_ = 0.0;
  int peakBin_ = -1;
  MFFT<float> autoCorrelationFFT_{true};
  MList<float, MItemType::Value> autoCorrelationBuffer_;
};

// Estimates the fundamental frequency of a monophonic signal fed block by block (4096 samples,
// half-block overlap): the autocorrelation picks the fundamental's bin (while the highest
// frequency is below 2200 Hz, else the strongest bin is taken), the climb moves it to the
// magnitude peak, and that bin's phase-vocoder frequency is the reading. Readings outside the
// frequency range are ignored; with a confirmation time a reading must persist (within -20 % ..
// +25 %) over the blocks that time covers; with a speed below 1 the pitch moves towards it by a
// limited number of decades per update. A pitch of 0 means no reading accepted since Initialize.
//
// Initialize(rate) must come before the first block; the owner feeds samples with Process and
// calls Initialize again after changing the confirmation time or the speed, Actualise after
// changing the block settings (block size at most 4096). One thread at a time.
class MPitchDetectorFFT : public MAudioFFTReader, public MPitchFFTBase<4096> {
public:
  MPitchDetectorFFT();
  ~MPitchDetectorFFT() override = default;

  // Starts a new analysis for the sample rate in Hz: no pitch, no candidate, no phase history.
  void Initialize(double sampleRate);
  // Derives the slew from the speed.
  void InitializeSpeed();
  void Actualise() override;
  // Moves the pitch towards the reading (Hz), by at most the slew when slew limiting is on.
  void UpdatePitch(double reading);

  void ProcessBeforeWindowing(int size, float* block) override;
  void ProcessFFT(int size, float* spectrum) override;

  double GetPitch() const { return pitch_; }
  double GetSampleRate() const { return sampleRate_; }
  double GetCandidate() const { return candidate_; }
  double GetSlew() const { return slew_; }
  bool IsSlewLimiting() const { return slewLimiting_ != 0; }
  int GetConfirmationBlocks() const { return confirmationBlocks_; }
  int GetConfirmationCounter() const { return confirmationCounter_; }
  bool IsUsingAutoCorrelation() const { return useAutoCorrelation_ != 0; }

  // A block whose largest magnitude is below threshold * N/2 is ignored (only above 1e-20).
  double GetLevelThreshold() const { return levelThreshold_; }
  void SetLevelThreshold(double threshold) { levelThreshold_ = threshold; }
  double GetLowestFrequency() const { return lowestFrequency_; }
  void SetLowestFrequency(double hz) { lowestFrequency_ = hz; }
  double GetHighestFrequency() const { return highestFrequency_; }
  void SetHighestFrequency(double hz) { highestFrequency_ = hz; }
  double GetConfirmationTime() const { return confirmationTime_; }
  void SetConfirmationTime(double seconds) { confirmationTime_ = seconds; }
  // 1 or above: the pitch follows every reading at once; s below: 20*s^4 + 0.01 decades a second.
  double GetSpeed() const { return speed_; }
  void SetSpeed(double speed) { speed_ = speed; }

private:
  double sampleRate_ = 0.0;
  double pitch_ = 0.0;
  double levelThreshold_ = -1.0;
  double lowestFrequency_ = 50.0;
  double highestFrequency_ = 2000.0;
  double candidate_ = 0.0;
  double confirmationTime_ = 0.0;
  double speed_ = 1.0;
  double slew_ = 0.0;
  char slewLimiting_ = 0;
  int confirmationBlocks_ = 0;
  int confirmationCounter_ = 0;
  char useAutoCorrelation_ = 0;
};
