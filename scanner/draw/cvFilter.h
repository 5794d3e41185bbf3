#pragma once
// Image filters on OpenCV matrices: blur, high-pass detail layer, Gaussian
// noise and three geometric distortions; and the screen-pattern removal that
// blends an inverted picture's detail layer into the picture.

#include <opencv2/core.hpp>
#include <string>

class cvFilter
{
public:
    cvFilter();
    virtual ~cvFilter();

    // 0, or -1 when sigma lies outside 0.1..250.
    static int gaussianBlur(cv::InputArray src, cv::OutputArray dst, float sigma);
    // Per channel src - blur(src) + 127 for the first three channels of an
    // 8-bit picture; further channels are copied.
    static int highPass(cv::InputArray src, cv::OutputArray dst, float sigma);
    // A picture of src's size and type filled with normal noise, mean 0.5,
    // deviation 0.25.
    static int gaussianNoise(cv::InputArray src, cv::OutputArray dst);
    // Circular ripple around center; 0 for radius, wavelength or amplitude
    // picks a value from the picture's size.
    static int ripple(cv::InputArray src, cv::OutputArray dst, cv::Point center, float radius, float phaseDivisor,
                      int wavelength, int amplitude);
    // Pinch and twirl inside radiusFraction of the shorter side.
    static int twirl(cv::InputArray src, cv::OutputArray dst, float strength, cv::Point center, float radiusFraction);
    // Polar folding about the picture's centre.
    static int kaleidoscope(cv::InputArray src, cv::OutputArray dst);
    // 2f for f = fmod(x, 1) below 0.5, otherwise 2(1 - f).
    static float triangleWave(float x);
};

// Screen-pattern removal: image becomes the 32-bit float result (0..255
// scale), which is also written to "removeReticulated.jpg" in the program's
// private temporary folder (convertTools::ensureTmpFolder); returns that
// path, or an empty text when image is empty or not an 8-bit picture of three
// or four channels, or the copy was not written. Not for two threads at once.
std::string removeReticulated(cv::Mat& image);
// High-pass layer (sigma 0.8) of the kept source into the kept detail layer.
void reticulatedHighPassStep(int, void*);
// out = base + 2 * detail - 1 in every channel.
void linearLightBlend(const cv::Mat& detail, const cv::Mat& base, cv::Mat& out);
