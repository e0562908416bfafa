// Synthesis building blocks (being written).
