#pragma once

class QPainter;
class TEmfReader;

// Plays the records of a metafile onto a painter: the picture's frame is
// mapped onto the rectangle (left, top, width, height) of the painter's
// current coordinates, and nothing is drawn outside it. Playback ends at
// EMR_EOF, at the end of the bytes or at the first damaged record, keeping
// what was drawn before. The painter's state is the same afterwards.
void PlayEmf(const TEmfReader& reader, QPainter& painter, double left, double top, double width, double height);
